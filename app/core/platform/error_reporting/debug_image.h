#pragma once

#include <QList>
#include <QString>

#include <vector>

// A module loaded in the station (the program or a shared library), as an error report names it
// so that the service can find the module's debug information and resolve bare frame addresses.
struct DebugImage
{
    QString codeFile; // the module's path
    QString codeId;   // the GNU build id, in hexadecimal; empty when the module has none
    QString debugId;  // the build id's first 16 bytes as a GUID, as the service derives it
    quint64 imageAddress = 0;
    quint64 imageSize = 0;
};

// The build id's first 16 bytes (padded with zeros) as a GUID text: the first three fields are
// read as little-endian numbers, the way the service reads an ELF build id.
QString debugIdOfBuildId(const QByteArray &buildId);

// The loaded modules that hold at least one of the addresses, in the order the loader lists them.
// Reads the loader's own tables in this process: no file is opened.
QList<DebugImage> debugImagesContaining(const std::vector<quintptr> &addresses);

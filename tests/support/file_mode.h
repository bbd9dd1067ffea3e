#pragma once

#include <QFileInfo>
#include <QString>

// A file's permission bits as "0600", for comparisons that print what they found.
inline QString fileModeText(const QString &path)
{
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    const std::pair<QFileDevice::Permission, int> bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200},
        {QFileDevice::ExeOwner, 0100},  {QFileDevice::ReadGroup, 040},
        {QFileDevice::WriteGroup, 020}, {QFileDevice::ExeGroup, 010},
        {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},
        {QFileDevice::ExeOther, 01}};
    int mode = 0;
    for (const auto &[permission, bit] : bits)
        if (permissions.testFlag(permission))
            mode |= bit;
    return QStringLiteral("0%1").arg(mode, 3, 8, QLatin1Char('0'));
}

// Makes the file readable by everyone, as files of earlier versions were.
inline bool makeWorldReadable(const QString &path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

#include "core/platform/storage/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

bool makePrivateFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return tightenFileIfPresent(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Created with the mode at once: never readable by others, not even for a moment.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        return true;
    // Made by someone else meanwhile: tighten that one.
    return tightenFileIfPresent(path);
}

bool tightenFileIfPresent(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    return QFile::setPermissions(path, ownerOnly);
}

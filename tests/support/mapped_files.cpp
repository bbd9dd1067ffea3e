#include "mapped_files.h"

#include <QFile>

bool isMappedInThisProcess(QByteArrayView name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

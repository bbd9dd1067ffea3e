#pragma once

#include <QByteArrayView>

// Whether this process maps a file whose path contains `name` (as /proc/self/maps lists them):
// what the tests of a library loaded on its first use look at.
bool isMappedInThisProcess(QByteArrayView name);

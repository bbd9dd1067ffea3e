#pragma once

#include "core/platform/cells/ref.h"

#include <QCoro/QCoroTask>

// Tells the operator (a lasting notice), the log and error reporting when the local log or the
// settings file was written by a newer version of the program: the log is left as it is and keeps
// no records; the settings file keeps the newer program's entries and takes only this version's.
QCoro::Task<void> reportNewerStoredFiles(Ref ref);

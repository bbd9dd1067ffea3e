#pragma once

#include "core/platform/cells/ref.h"

#include <QCoro/QCoroTask>

// Tells the operator (a lasting notice), the log and error reporting when the local log or the
// settings file was written by a newer version of the program: each is left as it is, the log
// keeps no records and changes to the settings are not saved.
QCoro::Task<void> reportNewerStoredFiles(Ref ref);

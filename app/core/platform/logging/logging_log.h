#pragma once

#include <QLoggingCategory>

// Problems of the local log itself (its database cannot be opened or written).
Q_DECLARE_LOGGING_CATEGORY(lcLocalLog)

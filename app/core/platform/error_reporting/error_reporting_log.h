#pragma once

#include <QLoggingCategory>

// The error-reporting client's own diagnostic log: its failures go here, never to its callers.
Q_DECLARE_LOGGING_CATEGORY(lcErrorReporting)

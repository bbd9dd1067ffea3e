/*
 * Defines the logging category "tarv.error_reporting", where the error-reporting client writes its
 * own failures.
 */
#include "core/platform/error_reporting/error_reporting_log.h"

Q_LOGGING_CATEGORY(lcErrorReporting, "tarv.error_reporting")

/*
 * Defines the logging category for problems of the local log itself.
 */
#include "core/platform/logging/logging_log.h"

Q_LOGGING_CATEGORY(lcLocalLog, "tarv.local_log")

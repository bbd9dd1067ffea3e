/*
 * Converts log levels to and from their stored names.
 */
#include "core/platform/logging/log_record.h"

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info:
        return QStringLiteral("info");
    case LogLevel::Error:
        return QStringLiteral("error");
    }
    // Reached only for a value outside the enum.
    return QStringLiteral("info");
}

std::optional<LogLevel> logLevelFromName(const QString &name)
{
    // Matching is exact and case-sensitive; any other name gives nothing.
    if (name == QLatin1String("info"))
        return LogLevel::Info;
    if (name == QLatin1String("error"))
        return LogLevel::Error;
    return std::nullopt;
}

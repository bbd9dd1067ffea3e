/*
 * Passes each record to the sink it holds, and drops it when that sink is null.
 */
#include "core/platform/logging/logger.h"

#include "core/platform/logging/log_sink.h"

Logger::Logger(std::shared_ptr<LogSink> sink) : m_sink(std::move(sink)) {}

void Logger::log(LogLevel level, const QString &message) const
{
    if (m_sink)
        m_sink->add(level, message);
}

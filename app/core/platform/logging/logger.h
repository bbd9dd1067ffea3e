#pragma once

#include "core/platform/logging/log_record.h"

#include <QString>

#include <memory>

class LogSink;

// Writes records into a log sink; cheap to make wherever something is logged.
class Logger final
{
public:
    explicit Logger(std::shared_ptr<LogSink> sink);

    void info(const QString &message) const { log(LogLevel::Info, message); }
    void error(const QString &message) const { log(LogLevel::Error, message); }
    void log(LogLevel level, const QString &message) const;

private:
    std::shared_ptr<LogSink> m_sink;
};

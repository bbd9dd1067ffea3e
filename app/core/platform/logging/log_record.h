#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

enum class LogLevel
{
    Info,
    Error
};

// "info" / "error": how a level is stored and shown.
QString logLevelName(LogLevel level);
std::optional<LogLevel> logLevelFromName(const QString &name);

struct LogRecord
{
    qint64 id = 0; // given by the store; newer records have larger ids
    QDateTime time;
    LogLevel level = LogLevel::Info;
    QString message;
};

// Which records to list, newest first.
struct LogQuery
{
    QString text; // matched anywhere in the message, ignoring ASCII case; empty matches all
    std::optional<LogLevel> level;
    int limit = 1000;
};

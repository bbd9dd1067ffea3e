#pragma once

#include "core/platform/logging/log_database.h"
#include "core/platform/logging/log_record.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>

struct LogSinkOptions
{
    // Empty: "logs.sqlite" in the application data folder of the app folders plug-in.
    QString databasePath;
    int maxRecords = 50000;
};

// The station's local log: records (time, level, message) kept in SQLite so that they outlive a
// restart. Writing returns at once; the database work runs in order on one worker thread, so
// the UI thread never waits for the disk and a listing sees every record added before it.
class LogSink final : public QObject
{
    Q_OBJECT
public:
    LogSink();
    explicit LogSink(LogSinkOptions options);
    ~LogSink() override;

    // Stamps the record with the clock's time and stores it in the background.
    void add(LogLevel level, const QString &message);
    // Newest first.
    QCoro::Task<QList<LogRecord>> records(LogQuery query);
    QCoro::Task<void> clear();
    // The database's file when a newer version of the program wrote it: left as it is, it keeps
    // no records.
    QCoro::Task<std::optional<QString>> writtenByNewerProgram();

signals:
    // Records were added or cleared.
    void changed();

private:
    void locateDatabase();
    QCoro::Task<void> findDatabaseFolder();
    void settleLocation(LogDatabaseLocation location);

    LogSinkOptions m_options;
    QPromise<LogDatabaseLocation> m_location;
    bool m_locating = false;
    std::shared_ptr<LogDatabase> m_database;
    QThreadPool m_worker;
};

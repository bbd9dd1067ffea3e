#pragma once

#include "core/platform/logging/log_record.h"

#include <QFuture>
#include <QList>
#include <QSqlQuery>
#include <QString>

#include <optional>

// Where the log's SQLite file lives and which Qt SQL driver opens it; an empty path when the
// station could not tell.
struct LogDatabaseLocation
{
    QString path;
    QString driverName;
};

// The SQLite store of the local log. It belongs to the log's one worker thread: it is created,
// used and closed there only. It opens on first use, once the location is known (and tries again
// on later calls when that failed), and keeps the newest maxRecords records. A failure to open or
// write is written to the console once, again only after a success, and never thrown.
class LogDatabase final
{
public:
    LogDatabase(QFuture<LogDatabaseLocation> location, int maxRecords);
    ~LogDatabase();

    void insert(const LogRecord &record);
    QList<LogRecord> list(const LogQuery &query);
    void clear();
    void close();
    // The file, when a newer version of the program wrote it (and it is left as it is).
    std::optional<QString> writtenByNewerProgram();

private:
    bool ensureOpen();
    bool openAt(const LogDatabaseLocation &location);
    void trim();
    void reportFailure(const QString &what, const QString &detail);
    void reportSuccess() { m_failureReported = false; }

    QFuture<LogDatabaseLocation> m_location;
    int m_maxRecords;
    QString m_connectionName;
    bool m_open = false;
    bool m_failureReported = false;
    std::optional<QString> m_newerProgramsFile;
    int m_insertsSinceTrim = 0;
    std::optional<QSqlQuery> m_insert;
};

#include "core/platform/logging/log_database.h"

#include "core/platform/logging/logging_log.h"
#include "core/platform/storage/private_file.h"
#include "core/platform/storage/sqlite_schema.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

#include <atomic>

namespace {

// Trimming deletes by the primary key, so doing it every few hundred inserts stays cheap.
constexpr int insertsBetweenTrims = 500;

QString nextLogConnectionName()
{
    // A process-wide counter gives each instance its own connection name, since Qt keys
    // connections by name.
    static std::atomic<int> counter{0};
    return QStringLiteral("tarv-local-log-%1").arg(++counter);
}

QString likePattern(QString text)
{
    // The backslash is doubled first, because escaping it after % or _ would double the
    // backslashes just added. Example: "50%_x" becomes "%50\%\_x%", which matches those characters
    // literally under ESCAPE '\'.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('%'), QLatin1String("\\%"));
    text.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + text + QLatin1Char('%');
}

} // namespace

// maxRecords is raised to at least 1.
LogDatabase::LogDatabase(QFuture<LogDatabaseLocation> location, int maxRecords)
    : m_location(std::move(location)), m_maxRecords(std::max(1, maxRecords)),
      m_connectionName(nextLogConnectionName())
{}

LogDatabase::~LogDatabase()
{
    close();
}

void LogDatabase::close()
{
    // The prepared insert uses the connection, so it goes before removeDatabase drops that
    // connection.
    m_insert.reset();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_open = false;
}

bool LogDatabase::ensureOpen()
{
    if (m_open)
        return true;
    // Waits on this worker thread, never on the UI thread, until the UI side has found the folder.
    const LogDatabaseLocation location = m_location.result();
    m_open = openAt(location);
    // Removing a half-opened connection lets a later call add it again under the same name.
    if (!m_open)
        close();
    return m_open;
}

bool LogDatabase::openAt(const LogDatabaseLocation &location)
{
    // Cleared on each attempt, so it names a file only when the latest attempt found it newer.
    m_newerProgramsFile.reset();
    if (location.path.isEmpty()) {
        reportFailure(QStringLiteral("the log database has no folder"), {});
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(location.driverName)) {
        reportFailure(QStringLiteral("the SQL driver is not available"), location.driverName);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(location.path).absolutePath())) {
        reportFailure(QStringLiteral("cannot create the folder of"), location.path);
        return false;
    }

    // Private before SQLite opens it: the journal files it adds take the database file's mode.
    // A file left over from a run that did not do this is tightened, with its journal files.
    const QString journalSuffixes[] = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                                       QStringLiteral("-journal")};
    bool ownerOnly = makePrivateFile(location.path);
    for (const QString &suffix : journalSuffixes)
        ownerOnly = tightenFileIfPresent(location.path + suffix) && ownerOnly;
    if (!ownerOnly)
        reportFailure(QStringLiteral("cannot make readable by its user only"), location.path);

    QSqlDatabase database = QSqlDatabase::addDatabase(location.driverName, m_connectionName);
    database.setDatabaseName(location.path);
    if (!database.open()) {
        reportFailure(QStringLiteral("cannot open ") + location.path, database.lastError().text());
        return false;
    }
    // Before anything is written: a log of a newer program's layout is left as it is.
    static const SqliteSchema schema{{
        // Version 1; logs written before versions were kept have exactly this table.
        {QStringLiteral("CREATE TABLE IF NOT EXISTS log_records ("
                        "id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL, "
                        "level TEXT NOT NULL, message TEXT NOT NULL)")},
    }};
    const SchemaCheck check = prepareSchema(database, schema);
    // The path is kept for writtenByNewerProgram, and nothing is written to the file.
    if (check.kind == SchemaCheck::Kind::newer) {
        m_newerProgramsFile = location.path;
        reportFailure(QStringLiteral("keeps no records: it was written by a newer version of the "
                                     "program and is left as it is:"),
                      location.path);
        return false;
    }
    if (check.kind == SchemaCheck::Kind::damaged || check.kind == SchemaCheck::Kind::unavailable) {
        reportFailure(QStringLiteral("cannot read ") + location.path, check.error);
        return false;
    }
    if (check.migrated)
        qInfo().noquote() << QStringLiteral("local log: brought from version %1 to version %2")
                                 .arg(check.foundVersion)
                                 .arg(schema.current());
    QSqlQuery query(database);
    // WAL with NORMAL sync keeps each insert cheap; a crash loses at most the last records.
    const QStringList setup{
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("PRAGMA synchronous=NORMAL"),
        QStringLiteral("PRAGMA busy_timeout=2000"),
    };
    for (const QString &statement : setup) {
        if (!query.exec(statement)) {
            reportFailure(QStringLiteral("cannot prepare ") + location.path,
                          query.lastError().text());
            return false;
        }
    }
    m_insert.emplace(database);
    if (!m_insert->prepare(
            QStringLiteral("INSERT INTO log_records (time_ms, level, message) VALUES (?, ?, ?)"))) {
        reportFailure(QStringLiteral("cannot prepare ") + location.path,
                      m_insert->lastError().text());
        return false;
    }
    m_open = true;
    // Trimming at open removes rows beyond maxRecords left by earlier runs.
    trim();
    reportSuccess();
    return true;
}

std::optional<QString> LogDatabase::writtenByNewerProgram()
{
    // Opens first, so the answer reflects an actual attempt.
    ensureOpen();
    return m_newerProgramsFile;
}

void LogDatabase::insert(const LogRecord &record)
{
    if (!ensureOpen())
        return;
    m_insert->bindValue(0, record.time.toMSecsSinceEpoch());
    m_insert->bindValue(1, logLevelName(record.level));
    m_insert->bindValue(2, record.message);
    if (!m_insert->exec()) {
        reportFailure(QStringLiteral("cannot write a log record"), m_insert->lastError().text());
        return;
    }
    // finish() lets the driver release the executed statement before the next bind.
    m_insert->finish();
    reportSuccess();
    // Between trims, the table can hold up to 500 rows beyond maxRecords.
    if (++m_insertsSinceTrim >= insertsBetweenTrims)
        trim();
}

QList<LogRecord> LogDatabase::list(const LogQuery &query)
{
    QList<LogRecord> records;
    if (!ensureOpen())
        return records;

    // "WHERE 1" lets each filter be appended as " AND ..." whatever came before.
    QString sql = QStringLiteral("SELECT id, time_ms, level, message FROM log_records WHERE 1");
    if (!query.text.isEmpty())
        sql += QStringLiteral(" AND message LIKE ? ESCAPE '\\'");
    if (query.level)
        sql += QStringLiteral(" AND level = ?");
    sql += QStringLiteral(" ORDER BY id DESC LIMIT ?");

    QSqlQuery select(QSqlDatabase::database(m_connectionName, false));
    select.setForwardOnly(true);
    select.prepare(sql);
    // Bind positions follow the order the clauses were appended. With text and level set, the
    // pattern takes 0, the level 1 and the limit 2; with neither, the limit takes 0.
    int position = 0;
    if (!query.text.isEmpty())
        select.bindValue(position++, likePattern(query.text));
    if (query.level)
        select.bindValue(position++, logLevelName(*query.level));
    // A negative limit becomes 0, which returns no rows.
    select.bindValue(position, std::max(0, query.limit));
    if (!select.exec()) {
        reportFailure(QStringLiteral("cannot read the log records"), select.lastError().text());
        return records;
    }
    while (select.next()) {
        LogRecord record;
        record.id = select.value(0).toLongLong();
        record.time = QDateTime::fromMSecsSinceEpoch(select.value(1).toLongLong(), Qt::UTC);
        // A level this version does not know is shown as an error rather than hidden.
        record.level = logLevelFromName(select.value(2).toString()).value_or(LogLevel::Error);
        record.message = select.value(3).toString();
        records.append(std::move(record));
    }
    reportSuccess();
    return records;
}

void LogDatabase::clear()
{
    if (!ensureOpen())
        return;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("DELETE FROM log_records")))
        reportFailure(QStringLiteral("cannot clear the log records"), query.lastError().text());
    else
        reportSuccess();
}

void LogDatabase::trim()
{
    m_insertsSinceTrim = 0;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // The subquery finds the id of the newest row beyond maxRecords, and that row and all older
    // ones go. Example: with maxRecords 3 and ids 1 to 5 it yields 2, so rows 3, 4 and 5 stay.
    // With maxRecords rows or fewer it yields NULL and deletes nothing.
    query.prepare(QStringLiteral("DELETE FROM log_records WHERE id <= (SELECT id FROM log_records "
                                 "ORDER BY id DESC LIMIT 1 OFFSET ?)"));
    query.bindValue(0, m_maxRecords);
    if (!query.exec())
        reportFailure(QStringLiteral("cannot trim the log records"), query.lastError().text());
}

void LogDatabase::reportFailure(const QString &what, const QString &detail)
{
    // Silent until reportSuccess clears the flag, so a lasting failure writes one line rather than
    // one per record.
    if (m_failureReported)
        return;
    m_failureReported = true;
    qCWarning(lcLocalLog).noquote()
        << "local log:" << what << detail << "(records are dropped until it works again)";
}

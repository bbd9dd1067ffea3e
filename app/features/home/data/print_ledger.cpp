#include "features/home/data/print_ledger.h"

#include "features/home/data/state_file_schema.h"

#include "platform/clock/clock.h"
#include "platform/plugins/app_folders_plugin.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/storage/private_file.h"
#include "platform/storage/sqlite_schema.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace {

QString nextLedgerConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tarv-print-ledger-%1").arg(++counter);
}

QString timeText(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime timeFrom(const QVariant &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

} // namespace

// The SQLite connection; the path ":memory:" when no file could be had.
class PrintLedger::Store final
{
public:
    explicit Store(const QString &path) : m_connectionName(nextLedgerConnectionName())
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        database.setDatabaseName(path);
    }
    ~Store()
    {
        {
            QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    QSqlDatabase database() const { return QSqlDatabase::database(m_connectionName, false); }

    // Empty on success, else what failed; `check` tells what the file's layout was.
    QString open(SchemaCheck &check)
    {
        QSqlDatabase db = database();
        if (!db.open())
            return db.lastError().text();
        // Before anything is written, the journal mode included: a newer file stays as it is.
        check = prepareSchema(db, stateFileSchema());
        if (check.kind == SchemaCheck::Kind::newer)
            return QStringLiteral("written by a newer version (%1)").arg(check.foundVersion);
        if (check.kind == SchemaCheck::Kind::damaged)
            return QStringLiteral("damaged: ") + check.error;
        for (const char *statement :
             {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA busy_timeout=2000"}) {
            QSqlQuery query(db);
            query.exec(QString::fromLatin1(statement)); // tuning only; a refusal is no fault
        }
        return {};
    }
    QString open()
    {
        SchemaCheck check;
        return open(check);
    }

    // Runs a statement with its bound values; false (and the error in lastError) on failure.
    bool run(const QString &statement, const QVariantList &values = {}, QSqlQuery *result = nullptr)
    {
        QSqlQuery query(database());
        if (!query.prepare(statement)) {
            m_lastError = query.lastError().text();
            return false;
        }
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec()) {
            m_lastError = query.lastError().text();
            return false;
        }
        if (result)
            *result = std::move(query);
        return true;
    }

    // Prepares a statement to run several times with other bound values; false (and the error in
    // lastError) when it cannot be prepared.
    bool prepare(QSqlQuery &query, const QString &statement)
    {
        query = QSqlQuery(database());
        if (query.prepare(statement))
            return true;
        m_lastError = query.lastError().text();
        return false;
    }

    bool exec(QSqlQuery &query)
    {
        if (query.exec())
            return true;
        m_lastError = query.lastError().text();
        return false;
    }

    // Runs one statement once for each row of bound values, prepared once; false (and the error
    // in lastError) on the first failure.
    bool runEach(const QString &statement, const QList<QVariantList> &rows)
    {
        QSqlQuery query(database());
        if (!query.prepare(statement)) {
            m_lastError = query.lastError().text();
            return false;
        }
        for (const QVariantList &values : rows) {
            for (qsizetype i = 0; i < values.size(); ++i)
                query.bindValue(int(i), values.at(i));
            if (!query.exec()) {
                m_lastError = query.lastError().text();
                return false;
            }
        }
        return true;
    }

    QString lastError() const { return m_lastError; }

private:
    QString m_connectionName;
    QString m_lastError;
};

PrintLedger::PrintLedger(QString path) : m_path(std::move(path)) {}

PrintLedger::~PrintLedger() = default;

QCoro::Task<void> PrintLedger::open()
{
    if (m_opened)
        co_return;
    QString path = m_path;
    QString problem;
    if (path.isEmpty()) {
        try {
            auto folders = PluginRegistry::instance().find<AppFoldersPlugin>();
            if (!folders)
                throw std::runtime_error("no application folders plug-in");
            const QString folder = co_await folders->applicationSupportDirectory();
            if (folder.isEmpty())
                throw std::runtime_error("the application data folder is unknown");
            path = QDir(folder).filePath(fileName);
        } catch (const std::exception &error) {
            problem = QString::fromUtf8(error.what());
        }
    }
    if (m_opened) // an overlapping call opened it meanwhile
        co_return;
    m_opened = true;
    if (problem.isEmpty()) {
        // The file is the user's alone, before anything is written into it; SQLite gives its
        // journal files the same mode.
        makePrivateFile(path);
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            tightenFileIfPresent(path + QLatin1String(suffix));
        m_store = std::make_unique<Store>(path);
        SchemaCheck check;
        problem = m_store->open(check);
        if (check.kind == SchemaCheck::Kind::damaged) {
            // Kept for whoever can mend it, and a fresh file keeps the promises from now on.
            m_store.reset();
            const QString movedTo = moveDamagedFileAside(path, appClock().now());
            if (!movedTo.isEmpty()) {
                m_openingProblem = {StoredFile::state, StoredFileProblem::movedAside, movedTo};
                makePrivateFile(path);
                m_store = std::make_unique<Store>(path);
                problem = m_store->open(check);
            }
        }
        if (problem.isEmpty()) {
            m_durable = true;
            if (check.migrated)
                m_migratedFrom = check.foundVersion;
            co_return;
        }
        if (check.kind == SchemaCheck::Kind::newer) {
            // Left as it is; nothing is printed while the station cannot keep its promises.
            m_refused = true;
            m_openingProblem = {StoredFile::state, StoredFileProblem::newer, path};
        }
        problem = path + QStringLiteral(": ") + problem;
    }
    failed(QStringLiteral("the station's state file cannot be opened, so what it has taken on "
                          "is kept in memory only and a stop may lose it: ") +
           problem);
    m_store = std::make_unique<Store>(QStringLiteral(":memory:"));
    m_store->open();
}

std::optional<StoredFileNotice> PrintLedger::takeOpeningProblem()
{
    return std::exchange(m_openingProblem, std::nullopt);
}

std::optional<int> PrintLedger::takeMigratedFrom()
{
    return std::exchange(m_migratedFrom, std::nullopt);
}

void PrintLedger::failed(const QString &what)
{
    m_lastError = what;
    qWarning().noquote() << QString(QStringLiteral("Print ledger: ") + what);
}

bool PrintLedger::write(const char *what, Change change)
{
    if (!m_store) {
        // Used before open(): keep the promise in memory rather than lose it.
        m_store = std::make_unique<Store>(QStringLiteral(":memory:"));
        m_store->open();
        m_opened = true;
    }
    m_unwritten.append({QString::fromLatin1(what), std::move(change)});
    return writeUnwritten();
}

bool PrintLedger::writeUnwritten()
{
    while (!m_unwritten.isEmpty()) {
        const QString error = commitError(m_unwritten.first());
        if (!error.isEmpty()) {
            // Said once when writes stop reaching the file, not at every try.
            if (!std::exchange(m_writesFailing, true)) {
                failed(error);
                if (m_writeWatcher)
                    m_writeWatcher(error);
            }
            return false;
        }
        m_unwritten.removeFirst();
    }
    if (std::exchange(m_writesFailing, false)) {
        qInfo().noquote() << "Print ledger: the state file takes writes again";
        if (m_writeWatcher)
            m_writeWatcher({});
    }
    return true;
}

QString PrintLedger::commitError(const UnwrittenChange &change)
{
    QSqlDatabase database = m_store->database();
    if (!database.transaction())
        return QStringLiteral("cannot begin ") + change.what + QStringLiteral(": ") +
               database.lastError().text();
    if (!change.change(*m_store)) {
        const QString error = m_store->lastError();
        database.rollback();
        return QStringLiteral("cannot write ") + change.what + QStringLiteral(": ") + error;
    }
    if (!database.commit()) {
        const QString error = database.lastError().text();
        database.rollback();
        return QStringLiteral("cannot commit ") + change.what + QStringLiteral(": ") + error;
    }
    return {};
}

QCoro::Task<bool> PrintLedger::allWritten(std::function<bool()> wanted)
{
    while (!isWritten()) {
        co_await appClock().sleep(writeRetryInterval);
        if (!wanted())
            co_return false;
        writeUnwritten();
    }
    co_return true;
}

void PrintLedger::watchWrites(std::function<void(const QString &)> watcher)
{
    m_writeWatcher = std::move(watcher);
}

std::optional<QDateTime> PrintLedger::watermark(const QString &account)
{
    if (!m_store)
        return std::nullopt;
    QSqlQuery query;
    if (!m_store->run(QStringLiteral("SELECT reference FROM watermark WHERE account = ?"),
                      {account}, &query) ||
        !query.next())
        return std::nullopt;
    const QDateTime reference = timeFrom(query.value(0));
    return reference.isValid() ? std::optional<QDateTime>(reference) : std::nullopt;
}

void PrintLedger::recordFetched(const QString &account, const QDateTime &reference,
                                const QList<Report> &newReports, const QDateTime &dueAt)
{
    QList<QVariantList> rows;
    rows.reserve(newReports.size());
    const QString due = timeText(dueAt);
    for (const Report &report : newReports) {
        if (!report.id())
            continue; // without an id it cannot be told apart after a restart anyway
        const QString json = QString::fromUtf8(
            QJsonDocument(report.copyWith(std::nullopt).toJson()).toJson(QJsonDocument::Compact));
        rows.append({*report.id(), account, json, due});
    }
    write("a fetched batch", [this, account, reference, rows](Store &store) {
        // Read when written: a change that waited for the file meets the watermark it finds.
        const std::optional<QDateTime> previous = watermark(account);
        if (!previous || *previous < reference) {
            if (!store.run(
                    QStringLiteral("INSERT INTO watermark (account, reference) VALUES (?, ?) "
                                   "ON CONFLICT(account) DO UPDATE SET reference = "
                                   "excluded.reference"),
                    {account, timeText(reference)}))
                return false;
        }
        return store.runEach(QStringLiteral("INSERT OR IGNORE INTO unsettled (id, account, "
                                            "report, due_at) VALUES (?, ?, ?, ?)"),
                             rows);
    });
}

QList<UnsettledReport> PrintLedger::unsettled(const QString &account)
{
    QList<UnsettledReport> entries;
    QSqlQuery query;
    if (!m_store ||
        !m_store->run(QStringLiteral(
                          "SELECT report, due_at, failed_tries, job_printer, job_id FROM unsettled "
                          "WHERE account = ? ORDER BY seq"),
                      {account}, &query))
        return entries;
    while (query.next()) {
        const QJsonDocument document = QJsonDocument::fromJson(query.value(0).toString().toUtf8());
        try {
            UnsettledReport entry{Report::fromJson(document.object()), timeFrom(query.value(1)),
                                  query.value(2).toInt(), std::nullopt, std::nullopt};
            // A job id of 0 marks a document handed over without an answer yet.
            if (!query.value(4).isNull() && query.value(4).toInt() == 0)
                entry.submittingTo = query.value(3).toString();
            else if (!query.value(4).isNull())
                entry.job = PrintJob{query.value(3).toString(), query.value(4).toInt()};
            entries.append(entry);
        } catch (const std::exception &error) {
            failed(QStringLiteral("an unreadable entry was passed over: ") +
                   QString::fromUtf8(error.what()));
        }
    }
    return entries;
}

bool PrintLedger::isKnown(const QString &id)
{
    return knownAmong({id}).contains(id);
}

bool PrintLedger::isSettled(const QString &id)
{
    QSqlQuery query;
    return m_store &&
           m_store->run(QStringLiteral("SELECT 1 FROM settled WHERE id = ?"), {id}, &query) &&
           query.next();
}

QSet<QString> PrintLedger::knownAmong(const QStringList &ids)
{
    QSet<QString> known;
    if (!m_store || ids.isEmpty())
        return known;
    // One statement for every chunk, prepared once: preparing one with hundreds of marks takes
    // milliseconds, and a large answer asks about thousands of ids while the screen waits. The
    // ids are bound values; only the marks are part of the statement.
    const qsizetype size = std::min(ids.size(), idsPerLookup);
    const QString marks = QStringLiteral("?") + QStringLiteral(",?").repeated(size - 1);
    QSqlQuery query;
    if (!m_store->prepare(query,
                          QStringLiteral("SELECT id FROM unsettled WHERE id IN (") + marks +
                              QStringLiteral(") UNION SELECT id FROM settled WHERE id IN (") +
                              marks + u')'))
        return known;
    for (qsizetype start = 0; start < ids.size(); start += size) {
        // The last chunk is filled up with the last id: asking twice about it changes nothing.
        for (qsizetype i = 0; i < size; ++i) {
            const QString &id = ids.at(std::min(start + i, ids.size() - 1));
            query.bindValue(int(i), id);
            query.bindValue(int(size + i), id);
        }
        if (!m_store->exec(query))
            continue;
        while (query.next())
            known.insert(query.value(0).toString());
    }
    return known;
}

QStringList PrintLedger::knownIds()
{
    QStringList ids;
    QSqlQuery query;
    if (!m_store || !m_store->run(QStringLiteral("SELECT id FROM settled UNION ALL "
                                                 "SELECT id FROM unsettled"),
                                  {}, &query))
        return ids;
    while (query.next())
        ids.append(query.value(0).toString());
    return ids;
}

void PrintLedger::recordSubmitting(const QString &id, const QString &printerUrl)
{
    write("a document handed to the printer", [id, printerUrl](Store &store) {
        return store.run(
            QStringLiteral("UPDATE unsettled SET job_printer = ?, job_id = 0 WHERE id = ?"),
            {printerUrl, id});
    });
}

void PrintLedger::recordJob(const QString &id, const PrintJob &job)
{
    write("a print job", [id, job](Store &store) {
        return store.run(
            QStringLiteral("UPDATE unsettled SET job_printer = ?, job_id = ? WHERE id = ?"),
            {job.printerUrl, job.id, id});
    });
}

void PrintLedger::scheduleRetry(const QString &id, int failedTries, const QDateTime &dueAt,
                                const std::optional<QString> &submittingTo)
{
    // A job id of 0 keeps a hand-over without an answer; else the finished job is forgotten.
    const QVariant printer = submittingTo ? QVariant(*submittingTo) : QVariant();
    const QVariant job = submittingTo ? QVariant(0) : QVariant();
    write("a retry", [id, failedTries, dueAt, printer, job](Store &store) {
        return store.run(QStringLiteral("UPDATE unsettled SET failed_tries = ?, due_at = ?, "
                                        "job_printer = ?, job_id = ? WHERE id = ?"),
                         {failedTries, timeText(dueAt), printer, job, id});
    });
}

void PrintLedger::settle(const QString &id, bool printed, const QDateTime &at,
                         const QDateTime &keepSince)
{
    write("a settled report", [id, printed, at, keepSince](Store &store) {
        return store.run(QStringLiteral("DELETE FROM unsettled WHERE id = ?"), {id}) &&
               store.run(
                   QStringLiteral("INSERT INTO settled (id, printed, settled_at) "
                                  "VALUES (?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                                  "printed = excluded.printed, settled_at = excluded.settled_at"),
                   {id, printed ? 1 : 0, timeText(at)}) &&
               store.run(QStringLiteral("DELETE FROM settled WHERE settled_at < ?"),
                         {timeText(keepSince)}) &&
               store.run(QStringLiteral("DELETE FROM settled WHERE seq <= (SELECT MAX(seq) FROM "
                                        "settled) - ?"),
                         {mostSettled});
    });
}

void PrintLedger::forgetAccount(const QString &account)
{
    write("a logout", [account](Store &store) {
        return store.run(QStringLiteral("DELETE FROM watermark WHERE account = ?"), {account}) &&
               store.run(QStringLiteral("DELETE FROM unsettled WHERE account = ?"), {account});
    });
}

const ValueCell<std::shared_ptr<PrintLedger>> printLedgerProvider{
    [](Ref &) { return std::make_shared<PrintLedger>(); }};

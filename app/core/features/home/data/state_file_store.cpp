#include "core/features/home/data/state_file_store.h"

#include "core/features/home/data/state_file_schema.h"

#include "core/platform/storage/disk_writer.h"
#include "core/platform/storage/private_file.h"
#include "core/platform/storage/sqlite_schema.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QDateTime timeFrom(const QVariant &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

} // namespace

StateFileStore::StateFileStore(DiskWriter &writer,
                               std::function<void(const StateFileCommit &)> answer)
    : m_writer(writer), m_answer(std::move(answer))
{}

StateFileStore::~StateFileStore() = default;

StateFileOpening StateFileStore::open(const QString &path, const QDateTime &now)
{
    StateFileOpening opening;
    m_awaitingFile = false;
    // The file is the user's alone, before anything is written into it; SQLite gives its
    // journal files the same mode.
    makePrivateFile(path);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        tightenFileIfPresent(path + QLatin1String(suffix));
    // Checked as it lies before anything may write to it: a damaged file is kept byte for byte,
    // with its journal files.
    SchemaCheck check = inspectSchema(path, stateFileSchema());
    QString problem;
    if (check.kind == SchemaCheck::Kind::ready) {
        m_connection = std::make_unique<StateFileConnection>(path);
        problem = m_connection->open(check); // a layout change the file does not take: damaged
    }
    if (check.kind == SchemaCheck::Kind::damaged) {
        // Only a file that is really damaged is moved aside, kept for whoever can mend it; a
        // fresh file keeps the promises from now on.
        m_connection.reset();
        const QString movedTo = moveDamagedFileAside(path, now);
        if (movedTo.isEmpty()) {
            check.kind = SchemaCheck::Kind::unavailable;
            check.error = QStringLiteral("damaged (%1) and cannot be moved aside").arg(check.error);
        } else {
            opening.notice = {StoredFile::state, StoredFileProblem::movedAside, movedTo};
            makePrivateFile(path);
            m_connection = std::make_unique<StateFileConnection>(path);
            problem = m_connection->open(check);
        }
    }
    if (check.kind == SchemaCheck::Kind::newer)
        problem = QStringLiteral("written by a newer version (%1)").arg(check.foundVersion);
    else if (check.kind == SchemaCheck::Kind::unavailable)
        problem = QStringLiteral("cannot be used now: ") + check.error;
    if (problem.isEmpty()) {
        opening.durable = true;
        if (check.migrated)
            opening.migratedFrom = check.foundVersion;
        opening.contents = read();
        if (!m_waiting.isEmpty())
            scheduleCommit(); // what was handed over while the file could not be used
        return opening;
    }
    if (check.kind == SchemaCheck::Kind::newer) {
        // Left as it is; nothing is printed while the station cannot keep its promises.
        opening.refused = true;
        opening.notice = {StoredFile::state, StoredFileProblem::newer, path};
    } else if (check.kind == SchemaCheck::Kind::unavailable) {
        // Busy, read-only or failing: neither taken for damaged nor printed around.
        opening.unavailable = true;
        m_awaitingFile = true;
    }
    opening.problem = path + QStringLiteral(": ") + problem;
    m_connection.reset();
    return opening;
}

LedgerMirror StateFileStore::read()
{
    LedgerMirror contents;
    QSqlQuery query;
    if (m_connection->run(QStringLiteral("SELECT company, reference FROM watermark"), {}, &query))
        while (query.next())
            contents.loadWatermark(query.value(0).toString(), timeFrom(query.value(1)));
    if (m_connection->run(QStringLiteral("SELECT id, settled_at FROM settled ORDER BY seq"), {},
                          &query))
        while (query.next())
            contents.loadSettled(query.value(0).toString(), timeFrom(query.value(1)));
    if (!m_connection->run(QStringLiteral("SELECT id, company, report, due_at, failed_tries, "
                                          "job_printer, job_id FROM unsettled ORDER BY seq"),
                           {}, &query))
        return contents;
    while (query.next()) {
        LedgerMirror::Unsettled unsettled{
            query.value(0).toString(), query.value(1).toString(), std::nullopt, {}};
        const QJsonDocument document = QJsonDocument::fromJson(query.value(2).toString().toUtf8());
        try {
            UnsettledReport entry{Report::fromJson(document.object()), timeFrom(query.value(3)),
                                  query.value(4).toInt(), std::nullopt, std::nullopt};
            // A job id of 0 marks a document handed over without an answer yet.
            if (!query.value(6).isNull() && query.value(6).toInt() == 0)
                entry.submittingTo = query.value(5).toString();
            else if (!query.value(6).isNull())
                entry.job = PrintJob{query.value(5).toString(), query.value(6).toInt()};
            unsettled.entry = entry;
        } catch (const std::exception &error) {
            unsettled.problem = QString::fromUtf8(error.what());
        }
        contents.takeOn(std::move(unsettled));
    }
    return contents;
}

void StateFileStore::add(quint64 job, quint64 number, QString what, StateFileChange change)
{
    m_lastJob = job;
    m_waiting.append({number, std::move(what), std::move(change)});
    scheduleCommit();
}

void StateFileStore::retry(quint64 job)
{
    m_lastJob = job;
    scheduleCommit();
}

void StateFileStore::scheduleCommit()
{
    if (std::exchange(m_commitScheduled, true))
        return;
    m_writer.post([self = shared_from_this()] { self->commitWaiting(); });
}

void StateFileStore::commitWaiting()
{
    m_commitScheduled = false;
    if (!m_answer)
        return; // closed: nobody hears the answer any more
    StateFileCommit answer;
    answer.answeredJob = m_lastJob;
    if (!m_connection && m_awaitingFile) {
        answer.error = QStringLiteral("the state file cannot be used now");
    } else if (!m_connection) {
        // No file to keep them (one that could not be opened): memory holds them.
        if (!m_waiting.isEmpty())
            m_committed = m_waiting.last().number;
        m_waiting.clear();
    } else if (m_waiting.size() > 1 && commitError(m_waiting).isEmpty()) {
        m_committed = m_waiting.last().number;
        m_waiting.clear();
    } else {
        // One by one: those before a change the file does not take are written still.
        while (!m_waiting.isEmpty()) {
            answer.error = commitError({m_waiting.first()});
            if (!answer.error.isEmpty())
                break;
            m_committed = m_waiting.takeFirst().number;
        }
    }
    answer.committedChange = m_committed;
    m_answer(answer);
}

QString StateFileStore::commitError(const QList<Waiting> &changes)
{
    QSqlDatabase database = m_connection->database();
    const QString &what = changes.first().what;
    if (!database.transaction())
        return QStringLiteral("cannot begin ") + what + QStringLiteral(": ") +
               database.lastError().text();
    for (const Waiting &change : changes) {
        if (!change.change(*m_connection)) {
            const QString error = m_connection->lastError();
            database.rollback();
            return QStringLiteral("cannot write ") + change.what + QStringLiteral(": ") + error;
        }
    }
    if (!database.commit()) {
        const QString error = database.lastError().text();
        database.rollback();
        return QStringLiteral("cannot commit ") + what + QStringLiteral(": ") + error;
    }
    return {};
}

void StateFileStore::close()
{
    if (m_connection && !m_waiting.isEmpty()) {
        while (!m_waiting.isEmpty() && commitError({m_waiting.first()}).isEmpty())
            m_waiting.removeFirst();
    }
    m_waiting.clear();
    m_connection.reset();
    m_answer = nullptr;
}

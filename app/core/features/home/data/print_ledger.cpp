/*
 * Keeps the ledger's promises both in memory and in its file. Every change is applied at once to
 * the LedgerMirror and, while the file is opening or usable, posted to the disk writer with a
 * rising change number and job number. The writer's commits come back through m_answers to
 * answered. There, m_answeredJob and m_committedChange rise and the waiters of writerAnswered are
 * resolved; isWritten, allWritten and finishWrites rest on these counters. Changes made while open
 * runs are replayed onto what the file held. Both the destructor and finishWrites close the store
 * on the writer's thread.
 */
#include "core/features/home/data/print_ledger.h"

#include "core/features/home/data/state_file_store.h"

#include "core/platform/clock/clock.h"
#include "core/platform/plugins/app_folders_plugin.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/storage/disk_writer.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QSemaphore>

PrintLedger::PrintLedger(QString path)
    : m_path(std::move(path)), m_answers(std::make_unique<QObject>())
{}

PrintLedger::~PrintLedger()
{
    // There is nothing to close when the file was never opened or finishWrites already took the
    // store.
    if (!m_store)
        return;
    // What was handed over is written before the file is let go: a ledger opened on the same
    // file next reads it all. The writer answers nobody after this.
    QFuture<void> closing = m_writer->run<void>([store = m_store] { store->close(); });
    // Blocks the calling thread until the writer has run the close, which comes after every job
    // posted before it.
    closing.waitForFinished();
}

bool PrintLedger::finishWrites(std::chrono::milliseconds bound)
{
    if (!m_store)
        return true;
    // Released by the writer once the jobs handed to it before are done and the file is closed.
    auto closed = std::make_shared<QSemaphore>();
    // std::exchange clears m_store at once. Together with m_durable going false, this means later
    // changes post nothing, allWritten posts no retry, and the destructor closes nothing.
    m_writer->post([store = std::exchange(m_store, nullptr), closed] {
        store->close();
        closed->release();
    });
    m_durable = false;
    // A timeout leaves the close still queued on the writer; the semaphore is shared with that
    // job, so its late release does no harm.
    return closed->tryAcquire(1, int(bound.count()));
}

QCoro::Task<void> PrintLedger::open()
{
    if (m_opened) {
        if (!m_opening.isFinished())
            co_await m_opening; // an overlapping call is opening it
        co_return;
    }
    QString path = m_path;
    QString problem;
    // Only an empty path is looked up. Any failure here is caught and kept in `problem`, so this
    // step never throws.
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
    // The folder lookup suspends, so the flag is checked again before this call claims the
    // opening.
    if (m_opened) { // an overlapping call opened it meanwhile
        if (!m_opening.isFinished())
            co_await m_opening;
        co_return;
    }
    // Claimed before the next suspension, so that overlapping calls wait on m_opening instead of
    // opening twice.
    m_opened = true;
    if (problem.isEmpty()) {
        QPromise<void> opened;
        opened.start();
        m_opening = opened.future();
        // From here until the replay, change keeps each in-memory edit so it can be made again on
        // what the file holds.
        m_changedWhileOpening.emplace();
        m_writer = DiskWriter::shared();
        m_store = std::make_shared<StateFileStore>(
            *m_writer, [answers = m_answers.get(), this](const StateFileCommit &commit) {
                QMetaObject::invokeMethod(
                    answers, [this, commit] { answered(commit); }, Qt::QueuedConnection);
            });
        StateFileOpening found = co_await openStore(path);
        // A file another program holds locked, or one that cannot be read or written now, keeps
        // its promises: it is waited for, said so, and tried again, never printed around.
        const QPointer<QObject> alive = m_answers.get();
        if (found.unavailable) {
            // Marked as failing so that a later recovery is told to the watcher, once, with an
            // empty text.
            m_writesFailing = true;
            failed(found.problem);
            if (m_writeWatcher)
                m_writeWatcher(found.problem);
        }
        while (found.unavailable) {
            co_await appClock().sleep(writeRetryInterval);
            // A null store means finishWrites ran meanwhile.
            if (!alive || !m_store)
                co_return; // gone, or stopped meanwhile
            found = co_await openStore(path);
            if (!alive)
                co_return;
        }
        // What the file holds, with what changed meanwhile (the writer has it queued behind).
        for (const auto &changed : *m_changedWhileOpening)
            changed(found.contents);
        m_changedWhileOpening.reset();
        // The replayed contents replace the mirror, so edits made meanwhile survive through the
        // replay, not through the old mirror.
        m_mirror = std::move(found.contents);
        m_openingProblem = found.notice;
        m_migratedFrom = found.migratedFrom;
        m_durable = found.durable;
        m_refused = found.refused;
        problem = found.problem;
        // Finishing the promise releases overlapping open calls that wait on m_opening.
        opened.finish();
        // std::exchange both tests the failing flag and clears it, so recovery is told once.
        if (m_durable && std::exchange(m_writesFailing, false)) {
            qInfo().noquote() << "Print ledger: the state file can be used again";
            if (m_writeWatcher)
                m_writeWatcher({});
        }
        // Both a file that is not durable and a failed folder lookup fall through to the one
        // warning below, with their problem as the reason.
        if (m_durable)
            co_return;
    }
    // The promises are kept in memory only; what was handed over meanwhile is dropped by the
    // writer, which has no file to write it to.
    failed(QStringLiteral("the station's state file cannot be opened, so what it has taken on "
                          "is kept in memory only and a stop may lose it: ") +
           problem);
}

QCoro::Task<StateFileOpening> PrintLedger::openStore(QString path)
{
    // The time is taken on the calling thread before the open is handed to the writer.
    const QDateTime now = appClock().now();
    auto opening = m_writer->run<StateFileOpening>(
        [store = m_store, path, now] { return store->open(path, now); });
    co_return co_await opening;
}

std::optional<StoredFileNotice> PrintLedger::takeOpeningProblem()
{
    // Hands the value out once and leaves none behind.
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

void PrintLedger::change(const char *what, const std::function<void(LedgerMirror &)> &inMemory,
                         StateFileChange inFile)
{
    // Used before open(): the promises are kept in memory rather than lost.
    m_opened = true;
    // Because m_opened becomes true here, an open called after a change returns at once, and the
    // ledger stays in memory only. The mirror changes first, whatever becomes of the write.
    inMemory(m_mirror);
    // While the file is opening, the edit is kept for replay and still posted behind the open job.
    // Once the file is settled as memory only, nothing is posted and the counters stay, so
    // isWritten stays true.
    if (m_changedWhileOpening)
        m_changedWhileOpening->append(inMemory);
    else if (!m_durable)
        return;
    // Each posted change raises both numbers by one, while retries raise only the job number: two
    // changes and one retry give m_lastChange 2 and m_lastJob 3.
    const quint64 number = ++m_lastChange;
    const quint64 job = ++m_lastJob;
    m_writer->post([store = m_store, job, number, what = QString::fromLatin1(what),
                    inFile = std::move(inFile)] { store->add(job, number, what, inFile); });
}

void PrintLedger::answered(const StateFileCommit &commit)
{
    // max keeps the counters from going back should an older answer arrive after a newer one.
    m_answeredJob = std::max(m_answeredJob, commit.answeredJob);
    m_committedChange = std::max(m_committedChange, commit.committedChange);
    if (!commit.error.isEmpty()) {
        // Said once when writes stop reaching the file, not at every try.
        if (!std::exchange(m_writesFailing, true)) {
            failed(commit.error);
            if (m_writeWatcher)
                m_writeWatcher(commit.error);
        }
    } else if (m_committedChange == m_lastChange && std::exchange(m_writesFailing, false)) {
        qInfo().noquote() << "Print ledger: the state file takes writes again";
        if (m_writeWatcher)
            m_writeWatcher({});
    }
    // Taken out first: a waiter resumed here may queue more.
    QList<std::shared_ptr<QPromise<void>>> resolved;
    m_waiters.removeIf([&](const Waiter &waiter) {
        // With job 3 answered, a waiter for job 2 is resolved and one for job 5 stays.
        if (waiter.job > m_answeredJob)
            return false;
        resolved.append(waiter.answered);
        return true;
    });
    for (const auto &promise : resolved)
        promise->finish();
}

QCoro::Task<void> PrintLedger::writerAnswered(quint64 job)
{
    // Returns without suspending when the job was already answered.
    if (m_answeredJob >= job)
        co_return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_waiters.append({job, promise});
    QFuture<void> answered = promise->future();
    co_await answered;
}

QCoro::Task<bool> PrintLedger::allWritten(std::function<bool()> wanted)
{
    // First waits for the writer to answer for everything posted so far.
    co_await writerAnswered(m_lastJob);
    while (!isWritten()) {
        co_await appClock().sleep(writeRetryInterval);
        // `wanted` is asked only after a sleep, so giving up always comes at least one
        // writeRetryInterval after the first wait.
        if (!wanted())
            co_return false;
        // A retry is posted only with a usable file and a change still uncommitted. A refused file
        // keeps isWritten false, so only `wanted` ends the loop.
        if (m_store && m_durable && m_committedChange != m_lastChange) {
            const quint64 job = ++m_lastJob;
            m_writer->post([store = m_store, job] { store->retry(job); });
        }
        co_await writerAnswered(m_lastJob);
    }
    co_return true;
}

void PrintLedger::watchWrites(std::function<void(const QString &)> watcher)
{
    m_writeWatcher = std::move(watcher);
}

std::optional<QDateTime> PrintLedger::watermark(const QString &company)
{
    return m_mirror.watermark(company);
}

QList<UnsettledReport> PrintLedger::unsettled(const QString &company)
{
    QList<UnsettledReport> entries;
    // Each unreadable entry is passed over and logged through failed on every call, which also
    // updates lastError.
    for (const LedgerMirror::Unsettled &unsettled : m_mirror.unsettled(company)) {
        if (unsettled.entry)
            entries.append(*unsettled.entry);
        else
            failed(QStringLiteral("an unreadable entry was passed over: ") + unsettled.problem);
    }
    return entries;
}

bool PrintLedger::isKnown(const QString &id)
{
    return m_mirror.isKnown(id);
}

bool PrintLedger::isSettled(const QString &id)
{
    return m_mirror.isSettled(id);
}

QSet<QString> PrintLedger::knownAmong(const QStringList &ids)
{
    return m_mirror.knownAmong(ids);
}

QStringList PrintLedger::knownIds()
{
    return m_mirror.knownIds();
}

void PrintLedger::recordFetched(const QString &company, const std::optional<QDateTime> &watermark,
                                const QList<Report> &newReports, const QDateTime &dueAt)
{
    QList<Report> kept;
    QList<LedgerMirror::Unsettled> takenOn;
    kept.reserve(newReports.size());
    takenOn.reserve(newReports.size());
    for (const Report &report : newReports) {
        if (!report.id())
            continue; // without an id it cannot be told apart after a restart anyway
        // The copy made with copyWith(std::nullopt) is what both the file and the mirror's entry
        // hold.
        kept.append(report.copyWith(std::nullopt));
        // Each new entry is due at dueAt, with a count of 0 and its last two fields empty.
        takenOn.append({*report.id(), company, UnsettledReport{kept.last(), dueAt, 0, {}, {}}, {}});
    }
    change(
        "a fetched batch",
        [company, watermark, takenOn](LedgerMirror &mirror) {
            if (watermark)
                mirror.setWatermark(company, *watermark);
            for (const LedgerMirror::Unsettled &entry : takenOn)
                mirror.takeOn(entry);
        },
        state_file_changes::fetched(company, watermark, std::move(kept), dueAt));
}

void PrintLedger::recordSubmitting(const QString &id, const QString &printerUrl)
{
    change(
        "a document handed to the printer",
        [id, printerUrl](LedgerMirror &mirror) { mirror.recordSubmitting(id, printerUrl); },
        state_file_changes::submitting(id, printerUrl));
}

void PrintLedger::recordJob(const QString &id, const PrintJob &job)
{
    change(
        "a print job",
        [id, job](LedgerMirror &mirror) { mirror.recordJob(id, job.printerUrl, job.id); },
        state_file_changes::job(id, job.printerUrl, job.id));
}

void PrintLedger::scheduleRetry(const QString &id, int failedTries, const QDateTime &dueAt,
                                const std::optional<QString> &submittingTo)
{
    change(
        "a retry",
        [=](LedgerMirror &mirror) { mirror.scheduleRetry(id, failedTries, dueAt, submittingTo); },
        state_file_changes::retry(id, failedTries, dueAt, submittingTo));
}

void PrintLedger::settle(const QString &id, bool printed, const QDateTime &at,
                         const QDateTime &keepSince)
{
    change(
        "a settled report",
        [=](LedgerMirror &mirror) { mirror.settle(id, printed, at, keepSince, mostSettled); },
        state_file_changes::settled(id, printed, at, keepSince, mostSettled));
}

void PrintLedger::forgetCompany(const QString &company)
{
    change(
        "a logout", [company](LedgerMirror &mirror) { mirror.forgetCompany(company); },
        state_file_changes::logout(company));
}

// Made with the default empty path, so the provider's ledger finds its file in the application
// data folder on open.
const ValueCell<std::shared_ptr<PrintLedger>> printLedgerProvider{
    [](Ref &) { return std::make_shared<PrintLedger>(); }};

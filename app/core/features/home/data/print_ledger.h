#pragma once

#include "core/features/home/data/ledger_mirror.h"
#include "core/features/home/data/state_file_changes.h"
#include "core/features/home/data/unsettled_report.h"
#include "core/features/home/domain/report_model.h"
#include "core/platform/cells/cells.h"
#include "core/platform/plugins/printing_plugin.h"
#include "core/platform/storage/stored_file_notices.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DiskWriter;
class StateFileStore;
struct StateFileCommit;
struct StateFileOpening;

// The station's durable promises, in an SQLite file of its own in the application data folder
// (not the preference store, which a logout clears): for each company, the reference moment of
// the newest answered fetch (the watermark) and the reports taken on but not settled, whichever
// of its accounts took them on; for all companies, the ids settled lately. Every change is one
// transaction, written before the station acts on it. The file carries its layout's version: an
// older one is brought up to date, a damaged one moved aside for a fresh one, and one of a newer
// version left as it is while the station prints nothing. One that cannot be used now (locked by
// another program, read-only) is waited for and opened again later, and one that cannot be had at
// all leaves the station printing from memory, with one console line and error record. A change
// the file does not take waits in memory, in order, and is written again before the next one;
// until then the station acts on nothing new (allWritten). The file is written by the disk
// writer's thread, in the order the changes are made, so the UI thread never waits on the disk;
// what the engine reads comes from a copy in memory that every change updates at once, and
// allWritten waits for the writer to have committed what came before.
class PrintLedger final
{
public:
    static inline const QString fileName = QStringLiteral("station_state.sqlite");
    // Settled ids are kept this long after the catch-up span, and never more than mostSettled.
    static constexpr int settledMarginHours = 2;
    static constexpr int mostSettled = 50000;
    // Ids asked about in one statement: each is bound twice, and SQLite builds before 3.32 take
    // at most 999 bound values. (Kept for callers that batch their questions the same way.)
    static constexpr qsizetype idsPerLookup = 400;

    // An empty path means the file in the application data folder, found on open.
    explicit PrintLedger(QString path = {});
    ~PrintLedger();
    PrintLedger(const PrintLedger &) = delete;
    PrintLedger &operator=(const PrintLedger &) = delete;

    // Opens the file once; later calls return at once. A file that cannot be used now (another
    // program holds its lock, it is read-only) is waited for: the watcher of writes hears of it,
    // and it is tried again every writeRetryInterval. Never throws: a file that cannot be had at
    // all leaves the ledger keeping its promises in memory only, and lastError() says why.
    QCoro::Task<void> open();
    bool isDurable() const { return m_durable; }
    QString lastError() const { return m_lastError; }

    std::optional<QDateTime> watermark(const QString &company);
    // One transaction: the watermark of the company becomes `watermark` (when there is one; the
    // fetch window's rule decides where it goes) and the new reports are taken on, due at `dueAt`.
    void recordFetched(const QString &company, const std::optional<QDateTime> &watermark,
                       const QList<Report> &newReports, const QDateTime &dueAt);
    // Oldest first.
    QList<UnsettledReport> unsettled(const QString &company);
    // Whether the id was taken on, settled or not.
    bool isKnown(const QString &id);
    // Those of `ids` that were taken on, settled or not: a few statements for a whole answer.
    QSet<QString> knownAmong(const QStringList &ids);
    QStringList knownIds();
    // Whether the report is done (printed, given up, or printed by the operator).
    bool isSettled(const QString &id);

    // The report's document is about to be handed to the printer: after a stop before the
    // answer, the print system is asked for a job of it before the report is printed again.
    void recordSubmitting(const QString &id, const QString &printerUrl);
    // The print system took a job for the report: after a stop, the job is asked about before
    // the report is printed again.
    void recordJob(const QString &id, const PrintJob &job);
    // Also forgets the job of the failed attempt; `submittingTo` keeps a hand-over to that printer
    // that the print system never answered for, so that the try asks it first.
    void scheduleRetry(const QString &id, int failedTries, const QDateTime &dueAt,
                       const std::optional<QString> &submittingTo = std::nullopt);
    // The report is done: printed, or given up. Settled ids older than `keepSince` are forgotten.
    void settle(const QString &id, bool printed, const QDateTime &at, const QDateTime &keepSince);
    // An operator's logout: the company's watermark and unsettled reports are forgotten.
    void forgetCompany(const QString &company);

    // Whether every change so far is on disk (or the ledger keeps memory only from the start).
    // Never for a file of a newer version, which is left as it is.
    bool isWritten() const { return m_committedChange == m_lastChange && !m_refused; }
    // Whether changes handed to the writer still wait for its answer.
    bool isWriting() const { return m_answeredJob < m_lastJob; }
    // Writes the changes the file did not take, in order, until it takes them all or `wanted`
    // says to stop, trying again every writeRetryInterval. Whether all are written.
    QCoro::Task<bool> allWritten(std::function<bool()> wanted);
    static constexpr std::chrono::seconds writeRetryInterval{30};
    // At the station's stop: waits up to `bound` for the writer to write what waits and let the
    // file go; later changes are kept in memory only. Whether it finished in time.
    bool finishWrites(std::chrono::milliseconds bound);
    // Told when changes stop reaching the file (with the error) and when they all have again
    // (with an empty text).
    void watchWrites(std::function<void(const QString &error)> watcher);

    // What the opening found that the operator must hear of, told once: a file of a newer
    // version left as it is, or a damaged one moved aside (its new path the detail).
    std::optional<StoredFileNotice> takeOpeningProblem();
    // The version the opening brought the file up from, told once.
    std::optional<int> takeMigratedFrom();

private:
    // Makes the change in memory at once and hands it to the writer, behind those made before.
    void change(const char *what, const std::function<void(LedgerMirror &)> &inMemory,
                StateFileChange inFile);
    // The writer's answer, on the UI thread.
    void answered(const StateFileCommit &commit);
    // One opening of the file on the writer's thread.
    QCoro::Task<StateFileOpening> openStore(QString path);
    // Resolves once the writer has answered for job `job` and those before it.
    QCoro::Task<void> writerAnswered(quint64 job);
    void failed(const QString &what);

    QString m_path;
    bool m_opened = false;
    bool m_durable = false;
    QString m_lastError;
    bool m_refused = false;
    std::optional<StoredFileNotice> m_openingProblem;
    std::optional<int> m_migratedFrom;
    std::function<void(const QString &)> m_writeWatcher;

    LedgerMirror m_mirror;
    // While the file is being opened: the changes made meanwhile, made again in what it holds.
    std::optional<QList<std::function<void(LedgerMirror &)>>> m_changedWhileOpening;
    QFuture<void> m_opening;

    std::shared_ptr<DiskWriter> m_writer;
    // None while the promises are kept in memory only.
    std::shared_ptr<StateFileStore> m_store;
    // Receives the writer's answers on the UI thread; gone with the ledger, and with it what the
    // writer posted that was not delivered yet.
    std::unique_ptr<QObject> m_answers;
    quint64 m_lastChange = 0;
    quint64 m_committedChange = 0;
    quint64 m_lastJob = 0;
    quint64 m_answeredJob = 0;
    struct Waiter
    {
        quint64 job;
        std::shared_ptr<QPromise<void>> answered;
    };
    QList<Waiter> m_waiters;
    bool m_writesFailing = false;
};

extern const ValueCell<std::shared_ptr<PrintLedger>> printLedgerProvider;

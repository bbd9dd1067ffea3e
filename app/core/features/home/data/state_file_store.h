#pragma once

#include "core/features/home/data/ledger_mirror.h"
#include "core/features/home/data/state_file_changes.h"
#include "core/platform/storage/stored_file_notices.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DiskWriter;

// What opening the state file found.
struct StateFileOpening
{
    // The file keeps the promises from now on.
    bool durable = false;
    // A file of a newer version, left as it is.
    bool refused = false;
    // A file that cannot be read or written now (another program holds its lock, it is
    // read-only): left as it is, to be opened again later.
    bool unavailable = false;
    // Why it is not durable.
    QString problem;
    std::optional<StoredFileNotice> notice;
    std::optional<int> migratedFrom;
    LedgerMirror contents;
};

// The writer's answer for the jobs handed to it up to `answeredJob`.
struct StateFileCommit
{
    quint64 answeredJob = 0;
    // Every change up to this one is on disk.
    quint64 committedChange = 0;
    // What the file did not take; empty when it took all that waited.
    QString error;
};

// The print ledger's side on the disk writer's thread: the connection, and the changes waiting
// for the file in the order they were made. Touched by the writer's jobs only. What waits is
// written in one transaction when it can be (a change that waited meets those before it), else
// change by change up to the first the file does not take; that one and those after wait for
// the next try.
class StateFileStore final : public std::enable_shared_from_this<StateFileStore>
{
public:
    // `answer` is called on the writer's thread after each commit.
    StateFileStore(DiskWriter &writer, std::function<void(const StateFileCommit &)> answer);
    ~StateFileStore();

    // Opens (and brings up to date, or moves aside when damaged) the file and reads it whole.
    // May be called again after a file that could not be used; the changes handed over
    // meanwhile wait for it.
    StateFileOpening open(const QString &path, const QDateTime &now);
    // Job `job` hands change `number` over; the commit follows the jobs already queued, so that
    // the changes handed over meanwhile go with it.
    void add(quint64 job, quint64 number, QString what, StateFileChange change);
    // Job `job` asks for what waits to be written again.
    void retry(quint64 job);
    // Writes what it can of what waits, and lets the connection go.
    void close();

private:
    struct Waiting
    {
        quint64 number;
        QString what;
        StateFileChange change;
    };
    void scheduleCommit();
    void commitWaiting();
    // Writes the changes in one transaction; empty on success, else what failed.
    QString commitError(const QList<Waiting> &changes);
    LedgerMirror read();

    DiskWriter &m_writer;
    std::function<void(const StateFileCommit &)> m_answer;
    std::unique_ptr<StateFileConnection> m_connection;
    QList<Waiting> m_waiting;
    quint64 m_lastJob = 0;
    quint64 m_committed = 0;
    bool m_commitScheduled = false;
    // The file could not be used at the last opening: changes wait for the next.
    bool m_awaitingFile = false;
};

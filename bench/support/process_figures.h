#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

// Memory and CPU figures of a process as Linux reports them in /proc. A pid of 0 is this process.
// Each reading first makes sure the process is still running: reading a process that is gone (or
// a zombie that has not been reaped yet) throws BenchFailure, so no figure is taken of it.
namespace process_figures {

// Throws BenchFailure unless the process runs (exists and is not a zombie); `what` names it in
// the message ("the station").
void requireAlive(qint64 pid, const QString &what);

// VmRSS: resident memory now, in KiB.
qint64 residentKiB(qint64 pid = 0);
// RssAnon and RssFile: the resident memory the process allocated, and the resident pages of files
// it maps (its libraries' code and data, fonts), in KiB.
qint64 anonymousResidentKiB(qint64 pid = 0);
qint64 fileResidentKiB(qint64 pid = 0);
// Private_Clean plus Private_Dirty of smaps_rollup: the pages no other process shares (the unique
// set size), in KiB. A page of a library counts as shared as soon as another process maps it too.
qint64 privateKiB(qint64 pid = 0);
// VmHWM: the highest resident memory since start or since resetPeak(), in KiB.
qint64 peakResidentKiB(qint64 pid = 0);
// Starts the peak over from the present resident size (writes "5" to clear_refs).
bool resetPeak(qint64 pid = 0);
// The bytes this process's allocator has handed out and not had back (mallinfo2: in small
// blocks plus in blocks of their own), in KiB: what the program holds, whatever the allocator
// keeps.
qint64 heapInUseKiB();
// User plus system CPU time used so far, in seconds, in clock ticks (10 ms); it keeps what
// threads that have ended used.
double cpuSeconds(qint64 pid = 0);
// A thread's counters from the scheduler (/proc/PID/task/TID/schedstat and comm): the CPU time it
// has been given, in nanoseconds, and how many times it has run on a CPU (each wake-up is one).
struct ThreadCounters
{
    QString name;
    qint64 cpuNanoseconds = 0;
    qint64 runs = 0;
};
// The counters of each thread the process has now, by thread id; a thread that ends while they
// are read is left out.
QHash<qint64, ThreadCounters> threadCounters(qint64 pid);
// The files the process maps (its libraries, fonts), by path.
QStringList mappedFiles(qint64 pid = 0);
// The resident pages of the process's mappings of `files` that another process maps too
// (Shared_Clean plus Shared_Dirty in /proc/PID/smaps), in KiB: what its private memory leaves out
// of those files.
qint64 sharedKiBOfFiles(qint64 pid, const QStringList &files);

} // namespace process_figures

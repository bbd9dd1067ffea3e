#pragma once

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
// User plus system CPU time used so far, in seconds.
double cpuSeconds(qint64 pid = 0);
// The files the process maps (its libraries, fonts), by path.
QStringList mappedFiles(qint64 pid = 0);
// The resident memory of the process's mappings of `files` (Rss in /proc/PID/smaps), in KiB.
qint64 residentKiBOfFiles(qint64 pid, const QStringList &files);

} // namespace process_figures

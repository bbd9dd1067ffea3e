#pragma once

#include "process_figures.h"

#include <QHash>
#include <QList>
#include <QString>

// The CPU time a process uses over a span, read from the scheduler's per-thread counters in
// nanoseconds, and how often its threads ran (woke up). The counters of a thread go when it ends,
// so each sample keeps the last ones seen: call sample() often (each second), and a thread that
// ends in between loses at most what it used since. The CPU time in clock ticks, which keeps what
// ended threads used, is taken beside it to check that nothing large was lost.
class IdleCpuMeter final
{
public:
    // Takes the first sample; throws BenchFailure unless the process runs.
    explicit IdleCpuMeter(qint64 pid);

    // Throws BenchFailure unless the process still runs.
    void sample();

    struct Use
    {
        QString thread; // the threads of one name together
        double cpuSeconds = 0;
        qint64 runs = 0;
    };

    double cpuSeconds() const;     // from the scheduler's counters, since the first sample
    double tickCpuSeconds() const; // from utime+stime in clock ticks, since the first sample
    qint64 runs() const;           // times any thread ran on a CPU
    int threadsEnded() const;      // threads seen that had ended by the last sample
    // By thread name, the largest CPU time first.
    QList<Use> byThread() const;

private:
    qint64 m_pid;
    double m_firstTicks;
    double m_lastTicks;
    QHash<qint64, process_figures::ThreadCounters> m_first; // threads there at the first sample
    QHash<qint64, process_figures::ThreadCounters> m_last;  // every thread seen, as last seen
    QHash<qint64, bool> m_running;                          // whether it was at the last sample
};

#include "idle_cpu_meter.h"

#include <algorithm>

IdleCpuMeter::IdleCpuMeter(qint64 pid)
    : m_pid(pid), m_firstTicks(process_figures::cpuSeconds(pid)), m_lastTicks(m_firstTicks),
      m_first(process_figures::threadCounters(pid)), m_last(m_first)
{
    for (auto thread = m_first.cbegin(); thread != m_first.cend(); ++thread)
        m_running.insert(thread.key(), true);
}

void IdleCpuMeter::sample()
{
    const QHash<qint64, process_figures::ThreadCounters> now =
        process_figures::threadCounters(m_pid);
    m_lastTicks = process_figures::cpuSeconds(m_pid);
    for (auto running = m_running.begin(); running != m_running.end(); ++running)
        running.value() = now.contains(running.key());
    for (auto thread = now.cbegin(); thread != now.cend(); ++thread) {
        m_last.insert(thread.key(), thread.value());
        m_running.insert(thread.key(), true);
    }
}

double IdleCpuMeter::cpuSeconds() const
{
    double seconds = 0;
    for (const Use &use : byThread())
        seconds += use.cpuSeconds;
    return seconds;
}

double IdleCpuMeter::tickCpuSeconds() const
{
    return m_lastTicks - m_firstTicks;
}

qint64 IdleCpuMeter::runs() const
{
    qint64 runs = 0;
    for (const Use &use : byThread())
        runs += use.runs;
    return runs;
}

int IdleCpuMeter::threadsEnded() const
{
    return int(std::count(m_running.cbegin(), m_running.cend(), false));
}

QList<IdleCpuMeter::Use> IdleCpuMeter::byThread() const
{
    QHash<QString, Use> uses;
    for (auto thread = m_last.cbegin(); thread != m_last.cend(); ++thread) {
        // A thread started after the first sample counts from nothing.
        const process_figures::ThreadCounters first = m_first.value(thread.key());
        Use &use = uses[thread.value().name];
        use.thread = thread.value().name;
        use.cpuSeconds += double(thread.value().cpuNanoseconds - first.cpuNanoseconds) / 1e9;
        use.runs += thread.value().runs - first.runs;
    }
    QList<Use> list = uses.values();
    std::sort(list.begin(), list.end(),
              [](const Use &a, const Use &b) { return a.cpuSeconds > b.cpuSeconds; });
    return list;
}

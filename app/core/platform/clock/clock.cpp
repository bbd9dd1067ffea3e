/*
 * Provides the real clock: wall time from the system, elapsed time from a boot-time or steady
 * clock, and timers backed by precise QTimers. A process-wide shared pointer holds the active
 * clock, which setClock replaces. sleep works on whichever clock it is called on by awaiting a
 * single-shot timer's timeout.
 */
#include "core/platform/clock/clock.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

#include <ctime>

namespace {

class RealClockTimer final : public ClockTimer
{
public:
    RealClockTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        // Forwards QTimer's timeout as the clock-neutral signal.
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }

private:
    QTimer m_timer;
};

std::shared_ptr<Clock> &processClock()
{
    // Created on first call; setClock assigns into this same pointer, so appClock returns the
    // replacement from then on.
    static std::shared_ptr<Clock> instance = std::make_shared<RealClock>();
    return instance;
}

} // namespace

QCoro::Task<void> Clock::sleep(std::chrono::milliseconds duration)
{
    // The timer lives in this coroutine's frame until its timeout arrives.
    auto timer = createTimer();
    timer->setSingleShot(true);
    timer->start(duration);
    co_await qCoro(timer.get(), &ClockTimer::timeout);
}

QDateTime RealClock::now() const
{
    return QDateTime::currentDateTime();
}

std::chrono::milliseconds RealClock::elapsed() const
{
#ifdef CLOCK_BOOTTIME
    // Linux: the monotonic clock that also counts a suspend.
    timespec moment{};
    // If the call fails, the steady clock below is used instead.
    if (clock_gettime(CLOCK_BOOTTIME, &moment) == 0)
        return std::chrono::seconds(moment.tv_sec) +
               std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::nanoseconds(moment.tv_nsec));
#endif
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::unique_ptr<ClockTimer> RealClock::createTimer()
{
    return std::make_unique<RealClockTimer>();
}

Clock &appClock()
{
    return *processClock();
}

void setClock(std::shared_ptr<Clock> clock)
{
    processClock() = std::move(clock);
}

#include "platform/clock/fake_clock.h"

#include <QCoreApplication>

class FakeClockTimer final : public ClockTimer
{
public:
    explicit FakeClockTimer(FakeClock *clock) : m_clock(clock) {}
    ~FakeClockTimer() override
    {
        if (m_clock)
            m_clock->forget(this);
    }

    void start(std::chrono::milliseconds interval) override
    {
        if (!m_clock)
            return; // its clock is gone: virtual time no longer moves for it
        m_interval = interval;
        m_active = true;
        m_due = m_clock->now().addMSecs(interval.count());
        m_clock->arm(this);
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }

    void fire()
    {
        if (m_singleShot) {
            m_active = false;
        } else {
            m_due = m_due.addMSecs(std::max<qint64>(1, m_interval.count()));
            m_order = ++m_clock->m_sequence;
        }
        emit timeout();
    }

    FakeClock *m_clock;
    std::chrono::milliseconds m_interval{0};
    QDateTime m_due;
    quint64 m_order = 0;
    bool m_active = false;
    bool m_singleShot = false;
};

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)) {}

FakeClock::~FakeClock()
{
    for (auto *timer : std::as_const(m_timers))
        timer->m_clock = nullptr;
}

std::unique_ptr<ClockTimer> FakeClock::createTimer()
{
    auto timer = std::make_unique<FakeClockTimer>(this);
    m_timers.append(timer.get());
    return timer;
}

void FakeClock::arm(FakeClockTimer *timer)
{
    timer->m_order = ++m_sequence;
}

void FakeClock::forget(FakeClockTimer *timer)
{
    m_timers.removeOne(timer);
}

FakeClockTimer *FakeClock::nextDue(const QDateTime &until) const
{
    FakeClockTimer *next = nullptr;
    for (auto *timer : m_timers) {
        if (!timer->m_active || timer->m_due > until)
            continue;
        if (!next || timer->m_due < next->m_due
            || (timer->m_due == next->m_due && timer->m_order < next->m_order))
            next = timer;
    }
    return next;
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    const QDateTime target = m_now.addMSecs(duration.count());
    while (auto *timer = nextDue(target)) {
        m_now = std::max(m_now, timer->m_due);
        timer->fire();
        // Let queued work (signal hops, deferred deletes of finished waits) settle at this instant.
        QCoreApplication::sendPostedEvents();
    }
    m_now = target;
    QCoreApplication::sendPostedEvents();
}

int FakeClock::activeTimerCount() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(),
                             [](const FakeClockTimer *timer) { return timer->m_active; }));
}

#include "core/platform/clock/fake_clock.h"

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
        m_due = m_clock->elapsed() + interval;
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
            m_due += std::max(std::chrono::milliseconds(1), m_interval);
            m_order = ++m_clock->m_sequence;
        }
        emit timeout();
    }

    FakeClock *m_clock;
    std::chrono::milliseconds m_interval{0};
    std::chrono::milliseconds m_due{0};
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

FakeClockTimer *FakeClock::nextDue(std::chrono::milliseconds until) const
{
    FakeClockTimer *next = nullptr;
    for (auto *timer : m_timers) {
        if (!timer->m_active || timer->m_due > until)
            continue;
        if (!next || timer->m_due < next->m_due ||
            (timer->m_due == next->m_due && timer->m_order < next->m_order))
            next = timer;
    }
    return next;
}

void FakeClock::moveTo(std::chrono::milliseconds elapsed)
{
    if (elapsed > m_elapsed) {
        m_now = m_now.addMSecs((elapsed - m_elapsed).count());
        m_elapsed = elapsed;
    }
}

void FakeClock::setNow(const QDateTime &now)
{
    m_wallError += std::chrono::milliseconds(m_now.msecsTo(now));
    m_now = now;
}

void FakeClock::stepWall(std::chrono::milliseconds step)
{
    m_wallError += step;
    m_now = m_now.addMSecs(step.count());
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    const std::chrono::milliseconds target = m_elapsed + duration;
    while (auto *timer = nextDue(target)) {
        moveTo(timer->m_due);
        timer->fire();
        // Let queued work (signal hops, deferred deletes of finished waits) settle at this instant.
        QCoreApplication::sendPostedEvents();
    }
    moveTo(target);
    QCoreApplication::sendPostedEvents();
}

void FakeClock::suspend(std::chrono::milliseconds duration)
{
    for (auto *timer : std::as_const(m_timers))
        if (timer->m_active)
            timer->m_due += duration;
    moveTo(m_elapsed + duration);
}

void FakeClock::stall(std::chrono::milliseconds duration)
{
    moveTo(m_elapsed + duration);
    // Each overdue timer fires once, in the order it fell due; a periodic one then counts on
    // from now rather than catching up every period it missed.
    QList<FakeClockTimer *> overdue;
    while (auto *timer = nextDue(m_elapsed)) {
        overdue.append(timer);
        timer->m_active = false; // out of nextDue's way until its turn
    }
    for (auto *timer : std::as_const(overdue))
        timer->m_active = true;
    for (auto *timer : std::as_const(overdue)) {
        if (!m_timers.contains(timer) || !timer->m_active || timer->m_due > m_elapsed)
            continue;             // deleted, stopped or started again by an earlier one
        timer->m_due = m_elapsed; // a periodic one counts its next period from here
        timer->fire();
        QCoreApplication::sendPostedEvents();
    }
}

int FakeClock::activeTimerCount() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(),
                             [](const FakeClockTimer *timer) { return timer->m_active; }));
}

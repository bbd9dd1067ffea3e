#pragma once

#include "platform/clock/clock.h"

#include <QList>
#include <QPointer>

// Virtual time for tests and simulations: nothing moves until advance() is called, and then the
// timers that fall due fire in order of their due time, each seeing now() at its own due time.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    ~FakeClock() override;

    QDateTime now() const override { return m_now; }
    std::unique_ptr<ClockTimer> createTimer() override;

    void advance(std::chrono::milliseconds duration);
    void setNow(const QDateTime &now) { m_now = now; }
    // Timers that are armed right now.
    int activeTimerCount() const;

private:
    friend class FakeClockTimer;
    void arm(class FakeClockTimer *timer);
    void forget(class FakeClockTimer *timer);
    class FakeClockTimer *nextDue(const QDateTime &until) const;

    QDateTime m_now;
    QList<class FakeClockTimer *> m_timers;
    quint64 m_sequence = 0;
};

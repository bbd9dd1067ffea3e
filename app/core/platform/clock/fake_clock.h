#pragma once

#include "core/platform/clock/clock.h"

#include <QList>
#include <QPointer>

// Virtual time for tests and simulations: nothing moves until advance() is called, and then the
// timers that fall due fire in order of their due time, each seeing now() at its own due time.
// Timers run on elapsed time, as real ones do, so a step of the wall clock (setNow, stepWall)
// moves none of them.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    ~FakeClock() override;

    QDateTime now() const override { return m_now; }
    std::chrono::milliseconds elapsed() const override { return m_elapsed; }
    std::unique_ptr<ClockTimer> createTimer() override;

    void advance(std::chrono::milliseconds duration);
    // The wall clock is set (by NTP or by hand): elapsed time and the timers stay as they were.
    void setNow(const QDateTime &now);
    void stepWall(std::chrono::milliseconds step);
    // What a clock that nobody set shows (a server's, say): it moves as time passes, not with
    // setNow or stepWall.
    QDateTime trueNow() const { return m_now.addMSecs(-m_wallError.count()); }
    // The computer sleeps: wall and elapsed time move on, and every timer's remaining time waits
    // for the wake-up, as timers on the awake-time clock do.
    void suspend(std::chrono::milliseconds duration);
    // The event loop is held up: time moves on with no timer firing, then those overdue fire at
    // once, seeing the moment it ended.
    void stall(std::chrono::milliseconds duration);
    // Timers that are armed right now.
    int activeTimerCount() const;

private:
    friend class FakeClockTimer;
    void arm(class FakeClockTimer *timer);
    void forget(class FakeClockTimer *timer);
    class FakeClockTimer *nextDue(std::chrono::milliseconds until) const;
    void moveTo(std::chrono::milliseconds elapsed);

    QDateTime m_now;
    std::chrono::milliseconds m_elapsed{0};
    // How far the wall clock was set away from the true time.
    std::chrono::milliseconds m_wallError{0};
    QList<class FakeClockTimer *> m_timers;
    quint64 m_sequence = 0;
};

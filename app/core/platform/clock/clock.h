#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <memory>

// A timer that belongs to a Clock: the real clock drives it with a QTimer, the fake clock with
// virtual time. Every wait of the station is one of these, so tests can run minutes in
// milliseconds.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClockTimer() override = default;

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;

signals:
    void timeout();
};

class Clock
{
public:
    virtual ~Clock() = default;

    // Wall time: what the server and the operator see. It may step back or forward (NTP, a hand).
    virtual QDateTime now() const = 0;
    // Time since a fixed start that never steps and runs on while the computer sleeps: every
    // time limit and period is measured on it.
    virtual std::chrono::milliseconds elapsed() const = 0;
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;

    // Completes after the given time has passed on this clock.
    QCoro::Task<void> sleep(std::chrono::milliseconds duration);
};

class RealClock final : public Clock
{
public:
    QDateTime now() const override;
    std::chrono::milliseconds elapsed() const override;
    std::unique_ptr<ClockTimer> createTimer() override;
};

// The clock of the process; the real one unless a test installed another.
Clock &appClock();
void setClock(std::shared_ptr<Clock> clock);

#pragma once

#include "platform/cells/cells.h"
#include "platform/clock/clock.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The poll's restartable timer: each period of 60 seconds ends in the callback (the tick). Its
// state is true while a period counts. One for the whole run.
class TimerController final : public StateController<bool>
{
public:
    static constexpr std::chrono::seconds period{60};

    TimerController();
    ~TimerController() override;

    // Begins a new period with this callback, replacing a counting one. No tick at the start.
    void start(std::function<void()> callback);
    // Begins a new period with the current timer and callback; nothing before the first start.
    void restart();
    void stop();
    bool isRunning() const;
    void dispose();

    std::optional<QDateTime> startTime() const { return m_startTime; }

private:
    void expire();

    std::unique_ptr<ClockTimer> m_timer;
    std::optional<QDateTime> m_startTime;
    std::function<void()> m_callback;
};

extern const ControllerCell<TimerController> timerControllerProvider;

// The elapsed part of the current period, 0.0 to 1.0; 0.0 while no period counts.
double timerProgress(bool isRunning, const std::optional<QDateTime> &startTime,
                     const QDateTime &now);

#pragma once

#include "core/platform/cells/cells.h"
#include "core/platform/clock/clock.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The poll's restartable timer: each period of 60 seconds ends in the callback (the tick). Its
// state is true while a period counts. One for the whole run. Periods are measured on the clock's
// elapsed time, so a step of the wall clock neither ends one early nor holds it; a period that
// overran by more than a check interval (the computer slept, or the event loop was held up) ends
// at once, with a note.
class TimerController final : public StateController<bool>
{
public:
    static constexpr std::chrono::seconds period{60};
    static constexpr std::chrono::seconds overrunCheckInterval{5};

    // `note` receives the line that says a period overran; none: the console only.
    explicit TimerController(std::function<void(const QString &)> note = {});
    ~TimerController() override;

    // Begins a new period with this callback, replacing a counting one. No tick at the start.
    void start(std::function<void()> callback);
    // Begins a new period with the current timer and callback; nothing before the first start.
    void restart();
    void stop();
    bool isRunning() const;
    void dispose();

    // When the current period began, on the clock's elapsed time.
    std::optional<std::chrono::milliseconds> startTime() const { return m_startTime; }

private:
    void expire();
    void checkOverrun();
    void beginPeriod();

    std::unique_ptr<ClockTimer> m_timer;
    std::unique_ptr<ClockTimer> m_overrunCheck;
    std::optional<std::chrono::milliseconds> m_startTime;
    std::function<void()> m_callback;
    std::function<void(const QString &)> m_note;
};

extern const ControllerCell<TimerController> timerControllerProvider;

// The elapsed part of the current period, 0.0 to 1.0; 0.0 while no period counts. Times are the
// clock's elapsed time.
double timerProgress(bool isRunning, const std::optional<std::chrono::milliseconds> &startTime,
                     std::chrono::milliseconds now);

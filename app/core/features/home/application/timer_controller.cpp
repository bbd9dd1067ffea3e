/*
 * Implements the poll timer with two clock timers: a single-shot one for the period and a
 * repeating one that checks, every overrun interval, whether the period overran. start installs
 * the callback and makes the timers, and beginPeriod arms both and records the start time. expire,
 * reached from the period timer or from an overrun, stops the check, clears the state and calls
 * the callback. The cell makes one controller for the whole run whose overrun notes go to the log.
 * timerProgress turns a start time into the elapsed share.
 */
#include "core/features/home/application/timer_controller.h"

#include "core/features/home/domain/home_cells.h"
#include "core/platform/logging/logger.h"

#include <QDebug>

TimerController::TimerController(std::function<void(const QString &)> note)
    : StateController(false), m_note(std::move(note))
{}

TimerController::~TimerController()
{
    // The destructor disposes, so both timers are stopped before they are destroyed with the
    // controller.
    dispose();
}

void TimerController::start(std::function<void()> callback)
{
    m_callback = std::move(callback);
    if (m_timer) {
        // start() may run inside the old timer's own expiry: let it go once that has returned.
        m_timer->stop();
        // release hands the old timer to deleteLater, so it survives until control returns to the
        // event loop.
        m_timer.release()->deleteLater();
    }
    m_timer = appClock().createTimer();
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &ClockTimer::timeout, m_timer.get(), [this] { expire(); });
    // The overrun check is made once and reused by every later start.
    if (!m_overrunCheck) {
        m_overrunCheck = appClock().createTimer();
        m_overrunCheck->setSingleShot(false);
        QObject::connect(m_overrunCheck.get(), &ClockTimer::timeout, m_overrunCheck.get(),
                         [this] { checkOverrun(); });
    }
    beginPeriod();
}

void TimerController::restart()
{
    if (!m_timer)
        return;
    beginPeriod();
}

void TimerController::beginPeriod()
{
    m_timer->start(period);
    m_overrunCheck->start(overrunCheckInterval);
    // The start time is taken on the same elapsed clock that checkOverrun and timerProgress read.
    m_startTime = appClock().elapsed();
    setState(true);
}

void TimerController::stop()
{
    if (m_timer)
        m_timer->stop();
    if (m_overrunCheck)
        m_overrunCheck->stop();
    setState(false);
}

bool TimerController::isRunning() const
{
    // False before the first start, after stop, and once a period has expired, since the period
    // timer is single-shot.
    return m_timer && m_timer->isActive();
}

void TimerController::dispose()
{
    stop();
    m_timer.reset();
    m_overrunCheck.reset();
    m_callback = nullptr;
}

void TimerController::checkOverrun()
{
    if (!isRunning() || !m_startTime)
        return;
    // Example: a period begun at 0 s and checked at 70 s has overrun by 10 s, beyond the 5 s
    // interval, so the tick fires now; at 63 s the 3 s is let pass.
    const auto overran = appClock().elapsed() - *m_startTime - period;
    if (overran <= std::chrono::milliseconds(overrunCheckInterval))
        return;
    const QString text =
        QStringLiteral("The poll period overran by %1 s (the computer slept or "
                       "the station was held up): polling at once")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(overran).count());
    qInfo().noquote() << text;
    if (m_note)
        m_note(text);
    // The period timer is stopped first so it cannot fire a second tick for the same period.
    m_timer->stop();
    expire();
}

void TimerController::expire()
{
    if (m_overrunCheck)
        m_overrunCheck->stop();
    setState(false);
    // The callback may restart or replace the timer; keep this one's callback alive meanwhile.
    if (auto callback = m_callback)
        callback();
}

const ControllerCell<TimerController> timerControllerProvider{
    [](Ref &ref) {
        // The note keeps a pointer to the container and makes a new Ref for each line it logs.
        CellContainer *container = &ref.container();
        auto controller = std::make_shared<TimerController>([container](const QString &text) {
            Ref handle(*container);
            Logger(handle.read(logProvider)).info(text);
        });
        // Disposing the cell disposes the controller even while other holders still keep it.
        ref.onDispose([controller] { controller->dispose(); });
        return controller;
    },
    CellLifetime::WholeRun};

double timerProgress(bool isRunning, const std::optional<std::chrono::milliseconds> &startTime,
                     std::chrono::milliseconds now)
{
    if (!isRunning || !startTime)
        return 0.0;
    const double elapsed = double((now - *startTime).count()) /
                           double(std::chrono::milliseconds(TimerController::period).count());
    // Clamped: a period that overran reads 1.0, and a start time later than now reads 0.0.
    return std::clamp(elapsed, 0.0, 1.0);
}

#include "features/home/application/timer_controller.h"

TimerController::TimerController() : StateController(false) {}

TimerController::~TimerController()
{
    dispose();
}

void TimerController::start(std::function<void()> callback)
{
    m_startTime = appClock().now();
    m_callback = std::move(callback);
    if (m_timer) {
        // start() may run inside the old timer's own expiry: let it go once that has returned.
        m_timer->stop();
        m_timer.release()->deleteLater();
    }
    m_timer = appClock().createTimer();
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &ClockTimer::timeout, m_timer.get(), [this] { expire(); });
    m_timer->start(period);
    setState(true);
}

void TimerController::restart()
{
    if (!m_timer)
        return;
    m_timer->start(period);
    m_startTime = appClock().now();
    setState(true);
}

void TimerController::stop()
{
    if (m_timer)
        m_timer->stop();
    setState(false);
}

bool TimerController::isRunning() const
{
    return m_timer && m_timer->isActive();
}

void TimerController::dispose()
{
    if (m_timer)
        m_timer->stop();
    m_timer.reset();
    m_callback = nullptr;
}

void TimerController::expire()
{
    setState(false);
    // The callback may restart or replace the timer; keep this one's callback alive meanwhile.
    if (auto callback = m_callback)
        callback();
}

const ControllerCell<TimerController> timerControllerProvider{
    [](Ref &ref) {
        auto controller = std::make_shared<TimerController>();
        ref.onDispose([controller] { controller->dispose(); });
        return controller;
    },
    CellLifetime::WholeRun};

double timerProgress(bool isRunning, const std::optional<QDateTime> &startTime,
                     const QDateTime &now)
{
    if (!isRunning || !startTime)
        return 0.0;
    constexpr double periodMilliseconds = 60000.0;
    const double elapsed = double(startTime->msecsTo(now)) / periodMilliseconds;
    return std::clamp(elapsed, 0.0, 1.0);
}

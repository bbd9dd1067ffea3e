#pragma once

#include <QTimer>

#include <coroutine>
#include <memory>

// `co_await nextTurn();` hands the UI thread back to the event loop for one turn and goes on
// after it: long work split this way leaves the screen and the timers their turn in between.
// No time passes on any clock; it is a hand-off, not a wait. The timer lives in the coroutine's
// frame, so a frame destroyed meanwhile is never resumed.
class NextTurn final
{
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> continuation)
    {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout,
                         [continuation] { continuation.resume(); });
        m_timer->start(0);
    }
    void await_resume() const noexcept {}

private:
    std::unique_ptr<QTimer> m_timer;
};

inline NextTurn nextTurn()
{
    return {};
}

#pragma once

#include <QCoro/QCoroTask>
#include <QDebug>

#include <exception>

namespace async_detail {
void reportUnawaitedFailure(const char *what, std::exception_ptr error);

template <class T> QCoro::Task<void> guard(const char *what, QCoro::Task<T> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        reportUnawaitedFailure(what, std::current_exception());
    }
}
} // namespace async_detail

// Starts work that nobody waits for. It runs to its end on the event loop; a failure is written
// to the console instead of vanishing.
template <class T> void unawaited(QCoro::Task<T> work, const char *what = "background work")
{
    (void)async_detail::guard<T>(what, std::move(work));
}

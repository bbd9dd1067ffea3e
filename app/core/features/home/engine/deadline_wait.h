#pragma once

#include "core/platform/clock/clock.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Waiting for work that may never finish (a print system that hangs in a blocking call) without
// letting it hold the station: the work runs on by itself, and the caller stops waiting at a
// deadline on the app's Clock (its elapsed time, which a step of the wall clock does not move).
// What the work yields after that goes to `onLate`.
template <class T> struct DeadlineResult
{
    std::optional<T> value;
    std::exception_ptr error;
    bool timedOut() const { return !value && !error; }
};

namespace deadline_detail {
template <class T> struct Shared
{
    bool done = false;
    bool abandoned = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::function<void(T)> onLate;
};

template <class T> QCoro::Task<void> runInto(QCoro::Task<T> work, std::shared_ptr<Shared<T>> shared)
{
    try {
        T value = co_await std::move(work);
        if (shared->abandoned) {
            if (shared->onLate)
                shared->onLate(std::move(value));
        } else {
            shared->value = std::move(value);
        }
    } catch (...) {
        shared->error = std::current_exception();
    }
    shared->done = true;
}
} // namespace deadline_detail

inline constexpr std::chrono::milliseconds deadlinePollInterval{100};

template <class T>
QCoro::Task<DeadlineResult<T>> awaitUntil(QCoro::Task<T> work, std::chrono::milliseconds deadline,
                                          std::function<void(T)> onLate = {})
{
    auto shared = std::make_shared<deadline_detail::Shared<T>>();
    shared->onLate = std::move(onLate);
    (void)deadline_detail::runInto<T>(std::move(work), shared);
    while (!shared->done) {
        const std::chrono::milliseconds left = deadline - appClock().elapsed();
        if (left <= std::chrono::milliseconds(0)) {
            shared->abandoned = true;
            co_return DeadlineResult<T>{};
        }
        co_await appClock().sleep(std::min(deadlinePollInterval, left));
    }
    co_return DeadlineResult<T>{std::move(shared->value), shared->error};
}

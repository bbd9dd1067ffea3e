#pragma once

#include "platform/cells/async_value.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <variant>

// What a task ended with: its value or the text of what it threw. QCoro::waitFor never returns
// when the awaited task throws, so tests wait for tasks through this.
template <class T> struct Outcome
{
    std::optional<T> value;
    std::optional<QString> error;
    bool failed() const { return error.has_value(); }
};

namespace outcome_detail {
template <class T> QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = exceptionText(std::current_exception());
    }
    co_return outcome;
}

inline QCoro::Task<Outcome<std::monostate>> captureVoid(QCoro::Task<void> task)
{
    Outcome<std::monostate> outcome;
    try {
        co_await std::move(task);
        outcome.value = std::monostate{};
    } catch (...) {
        outcome.error = exceptionText(std::current_exception());
    }
    co_return outcome;
}
} // namespace outcome_detail

template <class T> Outcome<T> awaitOutcome(QCoro::Task<T> task)
{
    return QCoro::waitFor(outcome_detail::capture<T>(std::move(task)));
}

inline Outcome<std::monostate> awaitOutcome(QCoro::Task<void> task)
{
    return QCoro::waitFor(outcome_detail::captureVoid(std::move(task)));
}

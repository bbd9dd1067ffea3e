#pragma once

#include "core/platform/cells/async_value.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <variant>

// What a task ended with: its value or what it threw. QCoro::waitFor never returns when the
// awaited task throws, so tests wait for tasks through these helpers.
template <class T> struct Outcome
{
    std::optional<T> value;
    std::optional<QString> error;
    std::exception_ptr exception;
    bool failed() const { return error.has_value(); }
};

namespace outcome_detail {
template <class T> void fail(Outcome<T> &outcome)
{
    outcome.exception = std::current_exception();
    outcome.error = exceptionText(outcome.exception);
}

template <class T> QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        fail(outcome);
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
        fail(outcome);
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

// The task's value; what it threw is thrown again here, where QtTest reports it.
template <class T> T awaited(QCoro::Task<T> task)
{
    Outcome<T> outcome = awaitOutcome(std::move(task));
    if (outcome.exception)
        std::rethrow_exception(outcome.exception);
    return std::move(*outcome.value);
}

inline void awaited(QCoro::Task<void> task)
{
    const Outcome<std::monostate> outcome = awaitOutcome(std::move(task));
    if (outcome.exception)
        std::rethrow_exception(outcome.exception);
}

// The text of what the task threw; empty when it ended well.
template <class T> QString failureOf(QCoro::Task<T> task)
{
    return awaitOutcome(std::move(task)).error.value_or(QString());
}

#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// What an awaited task came to: its value, or the failure it threw. A coroutine cannot wait
// inside a catch block, so code that must wait again after a failure (a notice, a rollback)
// takes the outcome with `settled` and looks at it after the wait, without a try block.
template <class T> class Settled final
{
public:
    static Settled of(T value)
    {
        Settled result;
        result.m_value.emplace(std::move(value));
        return result;
    }
    static Settled failed(std::exception_ptr failure)
    {
        Settled result;
        result.m_failure = std::move(failure);
        return result;
    }

    explicit operator bool() const { return !m_failure; }
    T &operator*() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }
    std::exception_ptr failure() const { return m_failure; }

private:
    std::optional<T> m_value;
    std::exception_ptr m_failure;
};

template <> class Settled<void> final
{
public:
    static Settled done() { return {}; }
    static Settled failed(std::exception_ptr failure)
    {
        Settled result;
        result.m_failure = std::move(failure);
        return result;
    }

    explicit operator bool() const { return !m_failure; }
    std::exception_ptr failure() const { return m_failure; }

private:
    std::exception_ptr m_failure;
};

// Whether the failure is of type E (or derived from it): failures are told apart by type.
template <class E> bool failedWith(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const E &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Waits for the task and gives its outcome; never throws what the task threw.
template <class T> QCoro::Task<Settled<T>> settled(QCoro::Task<T> task)
{
    std::optional<Settled<T>> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome = Settled<T>::done();
        } else {
            auto value = co_await task;
            outcome = Settled<T>::of(std::move(value));
        }
    } catch (...) {
        outcome = Settled<T>::failed(std::current_exception());
    }
    co_return std::move(*outcome);
}

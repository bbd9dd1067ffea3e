#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <variant>

// The value of an asynchronous cell or controller: still loading, data, or the failure.
template <class T> class AsyncValue final
{
public:
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue result;
        result.m_value = std::move(value);
        return result;
    }
    static AsyncValue error(std::exception_ptr exception, QString text)
    {
        AsyncValue result;
        result.m_exception = std::move(exception);
        result.m_errorText = std::move(text);
        return result;
    }
    // The failure currently propagating, with its text form.
    static AsyncValue currentError();

    bool isLoading() const { return !m_value && !m_exception; }
    bool hasData() const { return m_value.has_value(); }
    bool hasError() const { return m_exception != nullptr; }
    const T &value() const { return *m_value; }
    const QString &errorText() const { return m_errorText; }
    std::exception_ptr exception() const { return m_exception; }

private:
    std::optional<T> m_value;
    std::exception_ptr m_exception;
    QString m_errorText;
};

// The text form of a failure, as "Error: " texts show it.
QString exceptionText(std::exception_ptr exception);

template <class T> AsyncValue<T> AsyncValue<T>::currentError()
{
    auto exception = std::current_exception();
    return error(exception, exceptionText(exception));
}

using AsyncVoid = AsyncValue<std::monostate>;

#pragma once

#include <QString>

#include <stdexcept>

// The request did not get an answer: refused, dropped, timed out, too large, aborted, redirected
// badly.
class HttpTransportError final : public std::runtime_error
{
public:
    enum class Kind
    {
        NoAnswer,    // refused, dropped, unreadable, or the network module is missing
        TimedOut,    // the idle or the total limit ended it
        TooLarge,    // the answer was larger than the request's maxBodyBytes
        BadRedirect, // too many hops, an unusable address, or from https to http
    };

    HttpTransportError(Kind kind, const QString &message);
    Kind kind() const { return m_kind; }
    bool timedOut() const { return m_kind == Kind::TimedOut; }
    bool tooLarge() const { return m_kind == Kind::TooLarge; }

private:
    Kind m_kind;
};

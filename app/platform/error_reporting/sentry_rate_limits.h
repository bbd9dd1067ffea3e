#pragma once

#include <QByteArray>
#include <QDateTime>

// What the endpoint said about sending error events: X-Sentry-Rate-Limits on any answer,
// Retry-After on 429, and 60 seconds when a 429 names no time. Events are dropped while limited.
class SentryRateLimits final
{
public:
    void update(int httpStatus, const QByteArray &rateLimitsHeader,
                const QByteArray &retryAfterHeader, const QDateTime &now);

    bool isLimited(const QDateTime &now) const
    {
        return m_limitedUntil.isValid() && now < m_limitedUntil;
    }
    QDateTime limitedUntil() const { return m_limitedUntil; }

private:
    void limitUntil(const QDateTime &until);

    QDateTime m_limitedUntil;
};

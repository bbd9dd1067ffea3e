#pragma once

#include <QByteArray>
#include <QDateTime>

// The kinds of item the endpoint limits apart: error events, and the check-ins of monitors.
enum class SentryCategory
{
    Error,
    Monitor
};

// What the endpoint said about sending: X-Sentry-Rate-Limits on any answer (per category),
// Retry-After on 429, and 60 seconds when a 429 names no time (both for every category). Items of
// a category are dropped while it is limited.
class SentryRateLimits final
{
public:
    void update(int httpStatus, const QByteArray &rateLimitsHeader,
                const QByteArray &retryAfterHeader, const QDateTime &now);

    bool isLimited(const QDateTime &now, SentryCategory category = SentryCategory::Error) const
    {
        const QDateTime &until = limitedUntil(category);
        return until.isValid() && now < until;
    }
    const QDateTime &limitedUntil(SentryCategory category = SentryCategory::Error) const
    {
        return category == SentryCategory::Error ? m_errorsUntil : m_checkInsUntil;
    }

private:
    static void extend(QDateTime &limit, const QDateTime &until);

    QDateTime m_errorsUntil;
    QDateTime m_checkInsUntil;
};

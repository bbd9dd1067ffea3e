/*
 * Turns the endpoint's answers into two deadlines, one for error events and one for check-ins,
 * which the transport checks before queueing and before sending. update() reads the rate-limit
 * header first. It falls back to Retry-After, or 60 seconds, only for a 429 with no well-formed
 * entry. extend() only ever moves a deadline later.
 */
#include "core/platform/error_reporting/sentry_rate_limits.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr qint64 defaultRetryAfterSeconds = 60;

// The categories the limit covers: empty means every category.
bool covers(const QByteArray &categories, SentryCategory category)
{
    // A blank list covers both categories. Otherwise "monitor" covers check-ins and "error" or
    // "default" cover error events; other names cover neither, so "transaction;monitor" limits
    // only check-ins.
    if (categories.trimmed().isEmpty())
        return true;
    const QList<QByteArray> names = categories.split(';');
    return std::any_of(names.begin(), names.end(), [category](const QByteArray &name) {
        const QByteArray trimmed = name.trimmed();
        if (category == SentryCategory::Monitor)
            return trimmed == "monitor";
        return trimmed == "error" || trimmed == "default";
    });
}

std::optional<qint64> parseSeconds(const QByteArray &text)
{
    bool ok = false;
    // Fractions round up, so "1.5" becomes 2 seconds. Negative values, values over a year and
    // non-numbers are rejected.
    const double seconds = text.trimmed().toDouble(&ok);
    // Written as what must hold, since "nan" fails every comparison and would pass their negation.
    if (!ok || !(seconds >= 0 && seconds <= 365.0 * 24 * 3600))
        return std::nullopt;
    return qint64(std::ceil(seconds));
}

struct ParsedRateLimits
{
    bool anyEntry = false; // the header held at least one well-formed entry
    // The longest limit that covers each category.
    std::optional<qint64> errorSeconds;
    std::optional<qint64> checkInSeconds;
};

// Entries "retry_after:categories:scope[:reason[:namespaces]]" separated by commas.
ParsedRateLimits parseRateLimits(const QByteArray &header)
{
    ParsedRateLimits parsed;
    for (const QByteArray &entry : header.split(',')) {
        const QList<QByteArray> fields = entry.trimmed().split(':');
        // An entry needs at least seconds and categories; scope, reason and namespaces are not
        // read.
        if (fields.size() < 2)
            continue;
        const auto seconds = parseSeconds(fields.at(0));
        if (!seconds)
            continue;
        parsed.anyEntry = true;
        if (covers(fields.at(1), SentryCategory::Error))
            parsed.errorSeconds = std::max(parsed.errorSeconds.value_or(0), *seconds);
        if (covers(fields.at(1), SentryCategory::Monitor))
            parsed.checkInSeconds = std::max(parsed.checkInSeconds.value_or(0), *seconds);
    }
    return parsed;
}

std::optional<QDateTime> retryAfterTime(const QByteArray &header, const QDateTime &now)
{
    if (header.trimmed().isEmpty())
        return std::nullopt;
    // Retry-After is either a count of seconds or an HTTP date. A date is used as it stands, so a
    // date already past sets a deadline that isLimited never honours.
    if (const auto seconds = parseSeconds(header))
        return now.addSecs(*seconds);
    // An HTTP date ends in "GMT", which Qt's RFC 2822 reader does not take.
    QString text = QString::fromLatin1(header.trimmed());
    if (text.endsWith(QLatin1String(" GMT")))
        text = text.chopped(3) + QLatin1String("+0000");
    const QDateTime date = QDateTime::fromString(text, Qt::RFC2822Date);
    if (date.isValid())
        return date;
    return std::nullopt;
}

} // namespace

void SentryRateLimits::update(int httpStatus, const QByteArray &rateLimitsHeader,
                              const QByteArray &retryAfterHeader, const QDateTime &now)
{
    // A well-formed X-Sentry-Rate-Limits takes precedence over Retry-After.
    const ParsedRateLimits limits = parseRateLimits(rateLimitsHeader);
    if (limits.errorSeconds)
        extend(m_errorsUntil, now.addSecs(*limits.errorSeconds));
    if (limits.checkInSeconds)
        extend(m_checkInsUntil, now.addSecs(*limits.checkInSeconds));
    // Any well-formed entry, even one naming neither category, suppresses the Retry-After
    // fallback. Statuses other than 429 never use it.
    if (limits.anyEntry || httpStatus != 429)
        return;
    const QDateTime until =
        retryAfterTime(retryAfterHeader, now).value_or(now.addSecs(defaultRetryAfterSeconds));
    extend(m_errorsUntil, until);
    extend(m_checkInsUntil, until);
}

void SentryRateLimits::extend(QDateTime &limit, const QDateTime &until)
{
    // A shorter limit never cuts a longer one already in force. An invalid deadline, the state
    // before any limit, is always replaced.
    if (!limit.isValid() || until > limit)
        limit = until;
}

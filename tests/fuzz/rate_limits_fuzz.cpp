// The error-report endpoint's rate-limit answer: the status, X-Sentry-Rate-Limits and
// Retry-After, as the input gives them (two bytes of status, then the headers split at the first
// newline). A limit, when set, never reaches before the moment of the answer.
#include "core/platform/error_reporting/sentry_rate_limits.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int status = 100 + (data[0] << 8 | data[1]) % 500;
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const qsizetype newline = rest.indexOf('\n');
    const QByteArray limits = newline < 0 ? rest : rest.left(newline);
    const QByteArray retryAfter = newline < 0 ? QByteArray() : rest.mid(newline + 1);
    const QDateTime now(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    SentryRateLimits rateLimits;
    rateLimits.update(status, limits, retryAfter, now);
    for (const auto category : {SentryCategory::Error, SentryCategory::Monitor})
        if (rateLimits.isLimited(now, category) && rateLimits.limitedUntil(category) < now)
            std::abort();
    (void)rateLimits.isLimited(now.addSecs(3600));
    return 0;
}

/*
 * Checks how SentryRateLimits turns one endpoint answer (status code, rate-limits header,
 * Retry-After) into how long error events and monitor check-ins stay blocked. Each data row goes
 * through a single update at the fixed start, and isLimited is then asked per category at start,
 * one second before the expected end and at the end. limitsOnlyGrow checks that a later, shorter
 * answer leaves an earlier, longer limit in place.
 */
#include "core/platform/error_reporting/sentry_rate_limits.h"

#include <QTest>

// How long the endpoint's answers stop error events, and the check-ins of monitors, from being
// sent.
class SentryRateLimitsTest final : public QObject
{
    Q_OBJECT

private slots:
    void answerSetsLimit_data();
    void answerSetsLimit();
    void limitsOnlyGrow();
};

namespace {
// One fixed UTC instant shared by every row, so each limit's end is exact; the HTTP-date row names
// a time five minutes later, which gives its 300 seconds.
const QDateTime start(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
}

void SentryRateLimitsTest::answerSetsLimit_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("rateLimits");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("limitedSeconds");         // 0: not limited
    QTest::addColumn<int>("checkInsLimitedSeconds"); // 0: not limited

    QTest::newRow("200 without headers") << 200 << QByteArray() << QByteArray() << 0 << 0;
    QTest::newRow("429 without headers: 60 s") << 429 << QByteArray() << QByteArray() << 60 << 60;
    QTest::newRow("429 Retry-After seconds")
        << 429 << QByteArray() << QByteArray("120") << 120 << 120;
    QTest::newRow("429 Retry-After fraction rounds up")
        << 429 << QByteArray() << QByteArray("2.5") << 3 << 3;
    QTest::newRow("429 Retry-After HTTP date")
        << 429 << QByteArray() << QByteArray("Wed, 01 May 2024 09:05:00 GMT") << 300 << 300;
    QTest::newRow("429 unreadable Retry-After: 60 s")
        << 429 << QByteArray() << QByteArray("soon") << 60 << 60;
    // When the rate-limits header is readable, its entries decide and Retry-After is ignored:
    // "error" blocks errors for 30 s, and monitors, not named, stay free.
    QTest::newRow("rate limits header wins over Retry-After")
        << 429 << QByteArray("30:error:key") << QByteArray("600") << 30 << 0;
    QTest::newRow("rate limits on a 200")
        << 200 << QByteArray("90:error:key") << QByteArray() << 90 << 0;
    QTest::newRow("empty categories cover all")
        << 200 << QByteArray("45::organization") << QByteArray() << 45 << 45;
    QTest::newRow("other categories only")
        << 429 << QByteArray("30:transaction;session:key") << QByteArray("600") << 0 << 0;
    // Only entries naming error count for errors, here 10 and 50, and the larger one wins; the 500
    // s transaction entry plays no part.
    QTest::newRow("longest entry for errors")
        << 200 << QByteArray("10:error:key, 500:transaction:key, 50:default;error:org:reason")
        << QByteArray() << 50 << 0;
    // With every entry and the Retry-After unreadable, the 429 falls back to 60 s for both
    // categories.
    QTest::newRow("not-a-number entries are malformed")
        << 429 << QByteArray("nan::org, inf:error:key") << QByteArray("nan") << 60 << 60;
    QTest::newRow("malformed header on a 429 falls back")
        << 429 << QByteArray("garbage") << QByteArray("20") << 20 << 20;
    QTest::newRow("check-ins only")
        << 429 << QByteArray("120:monitor:key") << QByteArray("600") << 0 << 120;
    // Monitors get the larger of 10 and 30; errors get 30 only from the second entry.
    QTest::newRow("longest entry for check-ins")
        << 200 << QByteArray("10:monitor:key, 30:monitor;error:org") << QByteArray() << 30 << 30;
}

void SentryRateLimitsTest::answerSetsLimit()
{
    QFETCH(int, status);
    QFETCH(QByteArray, rateLimits);
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, limitedSeconds);
    QFETCH(int, checkInsLimitedSeconds);

    SentryRateLimits limits;
    limits.update(status, rateLimits, retryAfter, start);

    // Both categories are checked against the same limits object, each with its own expected span.
    const std::pair<SentryCategory, int> expected[] = {
        {SentryCategory::Error, limitedSeconds}, {SentryCategory::Monitor, checkInsLimitedSeconds}};
    for (const auto &[category, seconds] : expected) {
        QCOMPARE(limits.isLimited(start, category), seconds > 0);
        if (seconds > 0) {
            // The end is exclusive: with 120, the limit holds at +119 s and is gone at +120 s.
            QVERIFY(limits.isLimited(start.addSecs(seconds - 1), category));
            QVERIFY(!limits.isLimited(start.addSecs(seconds), category));
        }
    }
}

void SentryRateLimitsTest::limitsOnlyGrow()
{
    SentryRateLimits limits;
    limits.update(429, {}, "600", start);
    // This answer alone would end at +15 s, which is before +600 s, so the earlier end stays.
    limits.update(429, {}, "10", start.addSecs(5));
    QVERIFY(limits.isLimited(start.addSecs(599)));
    QCOMPARE(limits.limitedUntil(), start.addSecs(600));
}

QTEST_GUILESS_MAIN(SentryRateLimitsTest)
#include "sentry_rate_limits_test.moc"

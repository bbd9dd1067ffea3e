/*
 * Tests the pure rules that turn operator input and the server's clock into fetch parameters and
 * back. They cover timestamp text, the fetch window and the watermark update, reading the Date
 * header, decimal parsing with fallback, delays, the scale item and the report type. Each rule is
 * a free function called with fixed moments on one date, so results compare exactly. The window
 * and watermark rows all use the single tick at 10:00, and they state their moments relative to
 * referenceMoment(tick).
 */
#include "core/features/home/engine/fetch_window.h"
#include "core/features/home/engine/operator_input.h"
#include "core/platform/http/http_date.h"

#include <QLocale>
#include <QTest>

using namespace std::chrono_literals;

// This registration lets std::optional<QDateTime> serve as a QTest data column; addColumn does not
// compile for an unregistered type.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// The tick of the window's examples, on the server's clock.
const QDateTime tick(QDate(2024, 5, 1), QTime(10, 0));

// Builds a local moment on the same date as tick, so rows can name times briefly, such as at(9,
// 50).
QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second));
}

} // namespace

class PipelineInputTest final : public QObject
{
    Q_OBJECT

private slots:
    // The expected text has no zone and three fraction digits for milliseconds; micros adds three
    // more, so 123 ms and 45 µs give .123045.
    void datetimeTextIsLocalIsoWithoutZone_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("expected");
        const QDate day(2024, 5, 1);
        QTest::newRow("whole milliseconds")
            << QDateTime(day, QTime(9, 59, 30)) << 0 << QStringLiteral("2024-05-01T09:59:30.000");
        QTest::newRow("padded fields") << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)) << 0
                                       << QStringLiteral("2024-01-02T03:04:05.006");
        QTest::newRow("microseconds") << QDateTime(day, QTime(9, 59, 30, 123)) << 45
                                      << QStringLiteral("2024-05-01T09:59:30.123045");
        // A UTC copy of the same instant must print as the local wall time.
        QTest::newRow("from UTC to local") << QDateTime(day, QTime(9, 59, 30)).toUTC() << 0
                                           << QStringLiteral("2024-05-01T09:59:30.000");
    }
    void datetimeTextIsLocalIsoWithoutZone()
    {
        QFETCH(QDateTime, moment);
        QFETCH(int, micros);
        QFETCH(QString, expected);
        QCOMPARE(datetimeText(moment, micros), expected);
    }

    // The one window rule, at each fetch: from 60 s after the watermark (so that the windows of
    // consecutive ticks overlap by about 30 s), never from further back than the catch-up limit,
    // and never from after the reference moment when the server's clock says the watermark is
    // ahead of it.
    void aFetchAsksFromJustAfterTheWatermarkWithinTheLimit_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("watermark");
        QTest::addColumn<bool>("serverClockKnown");
        QTest::addColumn<QDateTime>("since");
        QTest::addColumn<bool>("missed");
        const QDateTime reference = referenceMoment(tick); // 09:58:30
        // With no watermark yet, the window starts at the reference moment itself.
        QTest::newRow("no promise yet: 90 s back")
            << std::optional<QDateTime>() << true << reference << false;
        // The watermark plus 60 s equals the reference moment, so the window neither skips nor
        // reaches back.
        QTest::newRow("the tick after an answered one")
            << std::optional<QDateTime>(reference.addSecs(-60)) << true << reference << false;
        // 09:50 plus 60 s gives 09:51, which lies before the reference moment and within the
        // limit, so the window spans the unanswered ticks.
        QTest::newRow("after ticks without an answer: over the gap")
            << std::optional<QDateTime>(at(9, 50)) << true << at(9, 51) << false;
        QTest::newRow("stopped for just under the limit")
            << std::optional<QDateTime>(reference.addSecs(-24 * 3600)) << true
            << reference.addSecs(-24 * 3600 + 60) << false;
        // The start is clamped to reference minus 24 h. The missed span starts at the watermark
        // plus 60 s, as checked below.
        QTest::newRow("stopped for three days: from the limit, the rest missed")
            << std::optional<QDateTime>(reference.addDays(-3)) << true
            << reference.addSecs(-24 * 3600) << true;
        // The watermark plus 60 s would be 10:31, after 09:58:30, so the start is capped at the
        // reference moment.
        QTest::newRow("a watermark ahead of the server's clock")
            << std::optional<QDateTime>(at(10, 30)) << true << reference << false;
        // Without a known server clock there is no cap, and the start is 10:30 plus 60 s.
        QTest::newRow("a watermark ahead of a wall clock that may be wrong")
            << std::optional<QDateTime>(at(10, 30)) << false << at(10, 31) << false;
    }
    void aFetchAsksFromJustAfterTheWatermarkWithinTheLimit()
    {
        QFETCH(std::optional<QDateTime>, watermark);
        QFETCH(bool, serverClockKnown);
        QFETCH(QDateTime, since);
        QFETCH(bool, missed);
        // The last argument, 24h, is the catch-up limit used in the rows above.
        const FetchWindow window = fetchWindow(watermark, tick, serverClockKnown, 24h);
        QCOMPARE(window.since, since);
        QCOMPARE(window.missed.has_value(), missed);
        if (missed)
            QCOMPARE(window.missed->first, watermark->addSecs(60));
    }

    // An answered fetch moves the watermark to its reference moment on the server's clock (10:00
    // here), only forward, and not at all when it asked from later than the rule says on that
    // clock: the next fetch asks again.
    void anAnswerMovesTheWatermarkOnTheServersClock_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("startedFrom");
        QTest::addColumn<std::optional<QDateTime>>("current");
        QTest::addColumn<QDateTime>("askedSince");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        const QDateTime reference = referenceMoment(tick);
        const std::optional<QDateTime> none;
        QTest::newRow("the first answer") << none << none << reference << std::optional(reference);
        // The fetch asked from exactly the watermark plus 60 s, so the watermark moves up to the
        // reference moment.
        QTest::newRow("the next one")
            << std::optional(at(9, 57, 30)) << std::optional(at(9, 57, 30)) << at(9, 58, 30)
            << std::optional(reference);
        // A later fetch already set the watermark 500 ms past the reference moment, so this older
        // answer must not move it back.
        QTest::newRow("an older fetch answered after a newer one")
            << std::optional(at(9, 57, 30)) << std::optional(reference.addMSecs(500))
            << at(9, 58, 30) << std::optional(reference.addMSecs(500));
        // On the server's clock the rule would have asked from 09:58:30 of the day before, the 24
        // h limit. Asking from 11:58:30 left two hours unasked, so the watermark stays.
        QTest::newRow("asked on a wall clock two hours ahead, beyond the limit")
            << std::optional(at(9, 0).addDays(-1)) << std::optional(at(9, 0).addDays(-1))
            << at(11, 58, 30).addDays(-1) << std::optional(at(9, 0).addDays(-1));
        // The watermark is ahead of the reference moment and comes back to it.
        QTest::newRow("a watermark ahead of what the server can have answered")
            << std::optional(at(10, 30)) << std::optional(at(10, 30)) << at(10, 31)
            << std::optional(reference);
    }
    void anAnswerMovesTheWatermarkOnTheServersClock()
    {
        QFETCH(std::optional<QDateTime>, startedFrom);
        QFETCH(std::optional<QDateTime>, current);
        QFETCH(QDateTime, askedSince);
        QFETCH(std::optional<QDateTime>, expected);
        QCOMPARE(watermarkAfterAnswer(startedFrom, current, askedSince, tick, tick.addSecs(1), 24h),
                 expected);
    }

    // The server's clock is read from its Date header, in English whatever the station's language.
    void theServersDateIsReadFromItsHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<std::optional<QDateTime>>("moment");
        QTest::newRow("an HTTP date")
            << QByteArray("Wed, 01 May 2024 07:58:30 GMT")
            << std::optional<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(7, 58, 30), Qt::UTC));
        QTest::newRow("no header") << QByteArray() << std::optional<QDateTime>();
        // An ISO timestamp is not accepted; only the HTTP date form is.
        QTest::newRow("another form")
            << QByteArray("2024-05-01T07:58:30Z") << std::optional<QDateTime>();
    }
    void theServersDateIsReadFromItsHeader()
    {
        QFETCH(QByteArray, header);
        QFETCH(std::optional<QDateTime>, moment);
        // The Japanese default would break any parse that used locale month or weekday names. The
        // reset comes before QCOMPARE because a failing compare returns at once and would leave
        // later tests in that locale.
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        const std::optional<QDateTime> read = parseHttpDate(header);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(read, moment);
    }

    void decimalsAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("normalized"); // empty: not a number
        QTest::newRow("whole") << "10" << 10.0 << "10";
        QTest::newRow("fraction") << "2.5" << 2.5 << "2.5";
        QTest::newRow("leading point") << ".5" << 0.5 << "0.5";
        // The trailing point is dropped from the saved text, so "3." saves as "3".
        QTest::newRow("trailing point") << "3." << 3.0 << "3";
        QTest::newRow("minus") << "-1" << -1.0 << "-1";
        // Minus zero saves without its sign.
        QTest::newRow("minus zero") << "-0.0" << 0.0 << "0";
        QTest::newRow("leading and trailing zeros") << "007.50" << 7.5 << "7.5";
        QTest::newRow("spaces around") << " 7 " << 7.0 << "7";
        // A leading plus is refused, though a leading minus is accepted.
        QTest::newRow("plus") << "+5" << 0.0 << "";
        QTest::newRow("empty") << "" << 0.0 << "";
        QTest::newRow("letters") << "abc" << 0.0 << "";
        QTest::newRow("comma") << "2,5" << 0.0 << "";
        QTest::newRow("exponent") << "1e3" << 0.0 << "";
        QTest::newRow("space inside") << "- 5" << 0.0 << "";
        QTest::newRow("half typed") << "-" << 0.0 << "";
        QTest::newRow("full-width digits") << "１０" << 0.0 << "";
    }
    void decimalsAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(QString, normalized);
        const auto parsed = parseDecimal(text);
        // A row counts as a number exactly when its normalized text is non-empty.
        QCOMPARE(parsed.has_value(), !normalized.isEmpty());
        if (parsed)
            QCOMPARE(*parsed, value);
        QCOMPARE(normalizedDecimal(text).value_or(QString()), normalized);
        // What is saved reads back as the same number.
        if (parsed)
            QCOMPARE(parseDecimal(normalized), parsed);
    }

    void aTextThatIsNoNumberFallsBack()
    {
        // The typed text is valid, so it is used and no note is made.
        auto chosen =
            chooseNumber(QStringLiteral("Delay"), QStringLiteral("2.5"), QStringLiteral("10"), 10);
        QCOMPARE(chosen.value, 2.5);
        QVERIFY(!chosen.fallbackNote);

        // "abc" fails, so the second text "3" is used, and the note quotes what was typed.
        chosen =
            chooseNumber(QStringLiteral("Delay"), QStringLiteral("abc"), QStringLiteral("3"), 10);
        QCOMPARE(chosen.value, 3.0);
        QVERIFY(chosen.fallbackNote->contains(QStringLiteral("\"abc\"")));

        // Both texts fail, so the last argument 100 is used, and the note says it came from the
        // default.
        chosen = chooseNumber(QStringLiteral("Scale"), QString(), QStringLiteral("x"), 100);
        QCOMPARE(chosen.value, 100.0);
        QVERIFY(chosen.fallbackNote->contains(QStringLiteral("default")));
    }

    void delayMinutesAsWaits()
    {
        // 2.5 minutes is 150 000 ms.
        QCOMPARE(delayFromMinutes(2.5), 150000ms);
        QCOMPARE(delayFromMinutes(0), 0ms);
        // Negative minutes clamp to no wait.
        QCOMPARE(delayFromMinutes(-3), 0ms);
        // A huge count saturates at the largest int of milliseconds rather than overflowing.
        QCOMPARE(delayFromMinutes(1e12),
                 std::chrono::milliseconds(std::numeric_limits<int>::max()));
    }

    void scaleQueryTexts_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("expected");
        // The percent is divided by 100 and always keeps at least one decimal: 100 gives "1.0" and
        // 0 gives "0.0", while 75.5 gives "0.755".
        QTest::newRow("100") << 100.0 << "1.0";
        QTest::newRow("95") << 95.0 << "0.95";
        QTest::newRow("150") << 150.0 << "1.5";
        QTest::newRow("5") << 5.0 << "0.05";
        QTest::newRow("0") << 0.0 << "0.0";
        QTest::newRow("75.5") << 75.5 << "0.755";
        QTest::newRow("1000") << 1000.0 << "10.0";
    }
    void scaleQueryTexts()
    {
        QFETCH(double, percent);
        QFETCH(QString, expected);
        QCOMPARE(scaleQueryText(percent), expected);
    }

    void reportTypeChoosesQueryAndOrientation()
    {
        // Index 0 is the digitacho query on landscape pages. Indexes 1 and 2 share the formal
        // query but differ in orientation, portrait and landscape.
        QCOMPARE(reportTypeText(0), QStringLiteral("digitacho"));
        QCOMPARE(pageOrientationFor(0), PageOrientation::Landscape);
        QCOMPARE(reportTypeText(1), QStringLiteral("formal"));
        QCOMPARE(pageOrientationFor(1), PageOrientation::Portrait);
        QCOMPARE(reportTypeText(2), QStringLiteral("formal"));
        QCOMPARE(pageOrientationFor(2), PageOrientation::Landscape);
    }
};

QTEST_GUILESS_MAIN(PipelineInputTest)
#include "pipeline_input_test.moc"

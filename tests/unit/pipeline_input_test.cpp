#include "core/features/home/engine/fetch_window.h"
#include "core/features/home/engine/operator_input.h"

#include <QTest>

using namespace std::chrono_literals;

class PipelineInputTest final : public QObject
{
    Q_OBJECT

private slots:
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

    void windowsOfConsecutiveTicksOverlap()
    {
        const QDateTime tick(QDate(2024, 5, 1), QTime(10, 0));
        // First fetch: 90 s back from its own start.
        const QDateTime first = referenceMoment(tick);
        QCOMPARE(windowStart(first, std::nullopt), QDateTime(QDate(2024, 5, 1), QTime(9, 58, 30)));
        // The next tick asks from 60 s after the last answered fetch's reference moment.
        const QDateTime second = referenceMoment(tick.addSecs(60));
        QCOMPARE(windowStart(second, first), QDateTime(QDate(2024, 5, 1), QTime(9, 59, 30)));
        // After ticks without an answer the window reaches back over the gap.
        const QDateTime later = referenceMoment(tick.addSecs(300));
        QCOMPARE(windowStart(later, first), QDateTime(QDate(2024, 5, 1), QTime(9, 59, 30)));
    }

    // A wall clock set back moves the last answered moment back by the step, never past the
    // catch-up limit nor forward.
    void theWindowFollowsAClockSetBack_data()
    {
        QTest::addColumn<int>("stepBackSeconds");
        QTest::addColumn<QTime>("reference"); // of the fetch after the step, on the new clock
        QTest::addColumn<int>("limitHours");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("an hour back") << 3600 << QTime(9, 1) << 24 << QTime(9, 0);
        QTest::newRow("an hour back, no catch-up") << 3600 << QTime(9, 1) << 0 << QTime(9, 1);
        QTest::newRow("no step") << 0 << QTime(10, 1) << 24 << QTime(10, 0);
        QTest::newRow("set forward") << -600 << QTime(10, 11) << 24 << QTime(10, 0);
        QTest::newRow("already beyond the limit") << 1800 << QTime(12, 0) << 1 << QTime(10, 0);
    }
    void theWindowFollowsAClockSetBack()
    {
        QFETCH(int, stepBackSeconds);
        QFETCH(QTime, reference);
        QFETCH(int, limitHours);
        QFETCH(QTime, expected);
        const QDate day(2024, 5, 1);
        QCOMPARE(rebasedAfterStepBack(QDateTime(day, QTime(10, 0)),
                                      std::chrono::seconds(stepBackSeconds),
                                      QDateTime(day, reference), std::chrono::hours(limitHours)),
                 QDateTime(day, expected));
    }

    void wallClockStepsAreTheDifferenceToElapsedTime()
    {
        const QDateTime then(QDate(2024, 5, 1), QTime(10, 0));
        QCOMPARE(wallClockStep(then, 1000ms, then.addSecs(60), 61000ms), 0ms);
        QCOMPARE(wallClockStep(then, 1000ms, then.addSecs(-3540), 61000ms), -3600000ms);
        QCOMPARE(wallClockStep(then, 1000ms, then.addSecs(660), 61000ms), 600000ms);
    }

    void decimalsAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("normalized"); // empty: not a number
        QTest::newRow("whole") << "10" << 10.0 << "10";
        QTest::newRow("fraction") << "2.5" << 2.5 << "2.5";
        QTest::newRow("leading point") << ".5" << 0.5 << "0.5";
        QTest::newRow("trailing point") << "3." << 3.0 << "3";
        QTest::newRow("minus") << "-1" << -1.0 << "-1";
        QTest::newRow("minus zero") << "-0.0" << 0.0 << "0";
        QTest::newRow("leading and trailing zeros") << "007.50" << 7.5 << "7.5";
        QTest::newRow("spaces around") << " 7 " << 7.0 << "7";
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
        auto chosen =
            chooseNumber(QStringLiteral("Delay"), QStringLiteral("2.5"), QStringLiteral("10"), 10);
        QCOMPARE(chosen.value, 2.5);
        QVERIFY(!chosen.fallbackNote);

        chosen =
            chooseNumber(QStringLiteral("Delay"), QStringLiteral("abc"), QStringLiteral("3"), 10);
        QCOMPARE(chosen.value, 3.0);
        QVERIFY(chosen.fallbackNote->contains(QStringLiteral("\"abc\"")));

        chosen = chooseNumber(QStringLiteral("Scale"), QString(), QStringLiteral("x"), 100);
        QCOMPARE(chosen.value, 100.0);
        QVERIFY(chosen.fallbackNote->contains(QStringLiteral("default")));
    }

    void delayMinutesAsWaits()
    {
        QCOMPARE(delayFromMinutes(2.5), 150000ms);
        QCOMPARE(delayFromMinutes(0), 0ms);
        QCOMPARE(delayFromMinutes(-3), 0ms);
        QCOMPARE(delayFromMinutes(1e12),
                 std::chrono::milliseconds(std::numeric_limits<int>::max()));
    }

    void scaleQueryTexts_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("expected");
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

/*
 * Drives TimerController, a one-shot period of 60 s that can be restarted, against the fake clock
 * of a StationFixture that init builds fresh for each test and cleanup destroys. Time moves only
 * through clock().advance, suspend, stall and stepWall, and ticks are checked as soon as advance
 * returns. The tests cover start, restart, stop and dispose, the progress fraction timerProgress
 * derives from elapsed time, the checkServerTimerProgressProvider cell that exposes it, and how
 * wall steps, sleeps and stalls move the first tick.
 */
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"

#include "station_fixture.h"

#include <QTest>

using namespace std::chrono_literals;

class TimerControllerTest final : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each test, so no timer or clock time carries over from one test to the next.
    std::unique_ptr<StationFixture> m_station;

    FakeClock &clock() const { return m_station->clock(); }
    // Uses the clock's elapsed time, not wall time: 30 s into a running 60 s period gives 0.5, and
    // a stopped or expired timer gives 0.
    double progressOf(const TimerController &timer) const
    {
        return timerProgress(timer.isRunning(), timer.startTime(), clock().elapsed());
    }

private slots:
    void init() { m_station = std::make_unique<StationFixture>(); }
    void cleanup() { m_station.reset(); }

    // A restart with no earlier start neither begins a period nor arms anything, so state and
    // running both stay false.
    void restartBeforeStartDoesNothing()
    {
        TimerController timer;
        timer.restart();
        QCOMPARE(timer.state(), false);
        QVERIFY(!timer.isRunning());
        QCOMPARE(progressOf(timer), 0.0);
    }

    void aPeriodEndsInOneTickAndTheProgressClimbs()
    {
        TimerController timer;
        QList<bool> stateAtTick;
        // The callback records state() at the moment it runs, which shows the period is already
        // over before it is called.
        timer.start([&] { stateAtTick.append(timer.state()); });
        QVERIFY(timer.state() && timer.isRunning());

        clock().advance(30s);
        QCOMPARE(progressOf(timer), 0.5);
        QVERIFY(stateAtTick.isEmpty());

        clock().advance(30s);
        QCOMPARE(stateAtTick, QList<bool>{false}); // expired before the callback runs
        QVERIFY(!timer.isRunning());
        QCOMPARE(progressOf(timer), 0.0);
        clock().advance(5min);
        QCOMPARE(stateAtTick.size(), 1); // one-shot: nothing until a restart
    }

    void aTickThatRestartsFirstKeepsTheBeat()
    {
        TimerController timer;
        QList<QDateTime> ticks;
        const QDateTime begin = clock().now();
        // Restarting first inside the callback makes the next period begin at the tick itself, so
        // five minutes give ticks at 60, 120, 180, 240 and 300 s with no drift.
        timer.start([&] {
            timer.restart();
            ticks.append(clock().now());
        });
        clock().advance(5min);
        QCOMPARE(ticks.size(), 5);
        for (int i = 0; i < ticks.size(); ++i)
            QCOMPARE(ticks.at(i), begin.addSecs(60 * (i + 1)));
        QVERIFY(timer.state());
        QCOMPARE(clock().activeTimerCount(), 2); // the period and its overrun check
    }

    void stopEndsTheTicksAndAStartAfterwardsRunsOneTimer()
    {
        TimerController timer;
        int ticks = 0;
        timer.start([&] { ++ticks; });
        clock().advance(20s);
        timer.stop();
        QVERIFY(!timer.state() && !timer.isRunning());
        QCOMPARE(progressOf(timer), 0.0);
        clock().advance(2min);
        QCOMPARE(ticks, 0);

        timer.start([&] { ++ticks; });
        timer.start([&] { ticks += 10; }); // replaces the counting one
        clock().advance(60s);
        QCOMPARE(ticks, 10);
        // After the single tick with no restart, neither the period nor its overrun check is left
        // armed, so the replaced start left no extra timer behind.
        QCOMPARE(clock().activeTimerCount(), 0);
    }

    void theProgressCellShowsTheElapsedPartOfThePeriod()
    {
        Ref &ref = m_station->ref();
        QObject view;
        ref.observe(checkServerTimerProgressProvider, &view, [](const AsyncValue<double> &) {});
        QVERIFY(ref.read(checkServerTimerProgressProvider).isLoading());
        clock().advance(1s);
        QCOMPARE(ref.read(checkServerTimerProgressProvider).value(), 0.0); // not started

        auto timer = ref.read(timerControllerProvider);
        timer->start([] {});
        clock().advance(30s);
        QCOMPARE(ref.read(checkServerTimerProgressProvider).value(), 0.5);
        clock().advance(30s);
        QCOMPARE(ref.read(checkServerTimerProgressProvider).value(), 0.0); // expired, no restart
        timer->restart();
        clock().advance(15s);
        QCOMPARE(ref.read(checkServerTimerProgressProvider).value(), 0.25);
    }

    // The period runs on elapsed time: a step of the wall clock neither ends it early nor holds
    // it; a sleep or a stall that overran it ends it at once, with a note.
    void wallStepsSleepAndStalls_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("secondsIntoPeriod");
        QTest::addColumn<int>("tickAfterSeconds"); // elapsed seconds from the start of the period
        QTest::addColumn<bool>("noted");
        // Both wall steps come at 20 s and leave the tick at 60 s of elapsed time.
        QTest::newRow("wall set back an hour") << "back" << 20 << 60 << false;
        QTest::newRow("wall set forward an hour") << "forward" << 20 << 60 << false;
        QTest::newRow("asleep 10 minutes") << "suspend" << 20 << 625 << true; // at the next check
        // A 3 min stall at 20 s overruns the period, so the tick comes as it ends, at 200 s; a 30
        // s stall ends at 50 s, inside the period, and the tick stays at 60 s.
        QTest::newRow("held up 3 minutes") << "stall" << 20 << 200 << true;
        QTest::newRow("held up 30 s, within the period") << "stall-short" << 20 << 60 << false;
    }
    void wallStepsSleepAndStalls()
    {
        QFETCH(QString, event);
        QFETCH(int, secondsIntoPeriod);
        QFETCH(int, tickAfterSeconds);
        QFETCH(bool, noted);
        QStringList notes;
        // This constructor takes a sink for notes; the test collects them to count them and to
        // check their text.
        TimerController timer([&](const QString &text) { notes.append(text); });
        QList<std::chrono::milliseconds> ticks;
        const auto begin = clock().elapsed();
        timer.start([&] {
            timer.restart();
            ticks.append(clock().elapsed() - begin);
        });
        clock().advance(std::chrono::seconds(secondsIntoPeriod));
        if (event == "back")
            clock().stepWall(-1h);
        else if (event == "forward")
            clock().stepWall(1h);
        else if (event == "suspend")
            clock().suspend(10min);
        else if (event == "stall")
            clock().stall(3min);
        else
            clock().stall(30s);
        // Advances in 1 s steps until the first tick or an hour of elapsed time, so a missing tick
        // still ends the loop; ticks.value(0) then yields 0 ms and the comparison fails.
        while (ticks.isEmpty() && clock().elapsed() - begin < 1h)
            clock().advance(1s);
        QCOMPARE(ticks.value(0), std::chrono::milliseconds(std::chrono::seconds(tickAfterSeconds)));
        QCOMPARE(notes.size(), noted ? 1 : 0);
        if (noted)
            QVERIFY2(notes.first().contains("polling at once"), qPrintable(notes.first()));
        // The beat goes on from the tick, one period at a time.
        clock().advance(60s);
        // One more period after the first tick gives exactly one more tick, 60 s later, and no
        // second note.
        QCOMPARE(ticks.size(), 2);
        QCOMPARE(ticks.at(1) - ticks.at(0), std::chrono::milliseconds(60s));
        QCOMPARE(notes.size(), noted ? 1 : 0);
    }

    void disposeSilencesTheTimer()
    {
        TimerController timer;
        int ticks = 0;
        timer.start([&] { ++ticks; });
        timer.dispose();
        clock().advance(2min);
        QCOMPARE(ticks, 0);
        timer.restart(); // no timer any more
        QVERIFY(!timer.isRunning());
    }
};

QTEST_GUILESS_MAIN(TimerControllerTest)
#include "timer_controller_test.moc"

/*
 * Tests FakeClock, a virtual clock whose time moves only when the test calls advance, stepWall,
 * suspend or stall. Timers made by createTimer, and coroutines waiting in sleep, run during those
 * calls. Each test can therefore check right after a call what fired. Handlers read the clock
 * themselves, which shows the moment each timer saw.
 */
#include "core/platform/clock/fake_clock.h"

#include <QTest>

using namespace std::chrono_literals;

class FakeClockTest final : public QObject
{
    Q_OBJECT

private slots:
    void dueTimersFireInOrderAtTheirOwnTime()
    {
        FakeClock clock;
        const QDateTime start = clock.now();
        QStringList fired;
        auto late = clock.createTimer();
        auto early = clock.createTimer();
        auto periodic = clock.createTimer();
        late->setSingleShot(true);
        early->setSingleShot(true);
        QObject::connect(late.get(), &ClockTimer::timeout, [&] {
            // The handler records the seconds since start as the clock reads them during the
            // callback, not when advance returns.
            fired.append(QStringLiteral("late@%1").arg(start.secsTo(clock.now())));
        });
        QObject::connect(early.get(), &ClockTimer::timeout, [&] {
            fired.append(QStringLiteral("early@%1").arg(start.secsTo(clock.now())));
        });
        QObject::connect(periodic.get(), &ClockTimer::timeout, [&] {
            fired.append(QStringLiteral("tick@%1").arg(start.secsTo(clock.now())));
        });
        late->start(30s);
        early->start(10s);
        periodic->start(20s);

        // One advance of 45 s fires every due timer in order of due time, whatever order they were
        // started in. The periodic timer fires at 20 and 40, and now() inside each handler equals
        // that timer's due time.
        clock.advance(45s);
        QCOMPARE(fired, (QStringList{"early@10", "tick@20", "late@30", "tick@40"}));
        QCOMPARE(start.secsTo(clock.now()), 45);
        // A single-shot timer is inactive once it has fired; the periodic one stays active.
        QVERIFY(!late->isActive());
        QVERIFY(periodic->isActive());
    }

    void stoppedAndDeletedTimersNeverFire()
    {
        FakeClock clock;
        int fired = 0;
        auto stopped = clock.createTimer();
        QObject::connect(stopped.get(), &ClockTimer::timeout, [&] { ++fired; });
        stopped->start(1s);
        // Stopping a timer before it is due removes its timeout.
        stopped->stop();
        {
            auto gone = clock.createTimer();
            QObject::connect(gone.get(), &ClockTimer::timeout, [&] { ++fired; });
            gone->start(1s);
        }
        clock.advance(5s);
        QCOMPARE(fired, 0);
    }

    void sleepCompletesWhenVirtualTimeReachesIt()
    {
        auto clock = std::make_shared<FakeClock>();
        bool done = false;
        auto sleeper = [&]() -> QCoro::Task<void> {
            co_await clock->sleep(10min);
            done = true;
        };
        // The coroutine runs up to co_await and suspends; only advance resumes it.
        auto task = sleeper();
        clock->advance(9min);
        QVERIFY(!done);
        // The sleep resumes exactly when virtual time reaches 10 min, even though it took two
        // advances to get there.
        clock->advance(1min);
        QVERIFY(done);
    }

    // Timers run on elapsed time: a wall step moves none; a sleep holds each one's remaining
    // time; a stall fires what fell due once, at its end.
    void wallStepsSleepAndStallsAsTheRealClockHasThem()
    {
        FakeClock clock;
        const QDateTime wallStart = clock.now();
        QStringList fired;
        auto once = clock.createTimer();
        auto periodic = clock.createTimer();
        once->setSingleShot(true);
        QObject::connect(once.get(), &ClockTimer::timeout, [&] {
            fired.append(QStringLiteral("once@%1").arg(clock.elapsed().count() / 1000));
        });
        QObject::connect(periodic.get(), &ClockTimer::timeout, [&] {
            fired.append(QStringLiteral("tick@%1").arg(clock.elapsed().count() / 1000));
        });
        once->start(30s);
        periodic->start(20s);

        // stepWall moves now() back an hour but not elapsed(), so the timers due at 20 s and 30 s
        // are not moved.
        clock.stepWall(-1h);
        clock.advance(25s);
        QCOMPARE(fired, QStringList{"tick@20"});
        QCOMPARE(wallStart.secsTo(clock.now()), -3600 + 25);

        // Suspend adds 600 s to elapsed, giving 625 s, while each timer keeps its remaining time.
        // once fires at 625 + 5 = 630 and tick at 625 + 15 = 640.
        clock.suspend(10min); // at 25 s: 5 s and 15 s left
        QCOMPARE(clock.elapsed(), std::chrono::milliseconds(625s));
        clock.advance(5s);
        QCOMPARE(fired, (QStringList{"tick@20", "once@630"}));
        clock.advance(10s);
        QCOMPARE(fired.last(), QStringLiteral("tick@640"));

        // The stall moves elapsed from 640 s to 760 s. Ticks fell due at 660, 680, 700, 720, 740
        // and 760 s, yet only one fires, at 760, and the next is due at 780.
        clock.stall(2min); // the periodic one fell due six times: it fires once, then counts on
        QCOMPARE(fired.last(), QStringLiteral("tick@760"));
        // The four are tick@20, once@630, tick@640 and tick@760.
        QCOMPARE(fired.size(), 4);
        clock.advance(20s);
        QCOMPARE(fired.last(), QStringLiteral("tick@780"));
        // Suspend and stall move wall time too, so the wall clock is 780 s past its start minus
        // the hour stepped back.
        QCOMPARE(wallStart.secsTo(clock.now()), -3600 + 780);
    }
};

QTEST_GUILESS_MAIN(FakeClockTest)
#include "fake_clock_test.moc"

#include "features/home/application/homepage_service.h"
#include "features/home/application/timer_controller.h"
#include "platform/clock/fake_clock.h"

#include <QtTest>

using namespace std::chrono_literals;

class TimerControllerTest final : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<FakeClock> m_clock;

    double progressOf(const TimerController &timer) const
    {
        return timerProgress(timer.isRunning(), timer.startTime(), m_clock->now());
    }

private slots:
    void init()
    {
        m_clock = std::make_shared<FakeClock>();
        setClock(m_clock);
    }
    void cleanup() { setClock(std::make_shared<RealClock>()); }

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
        timer.start([&] { stateAtTick.append(timer.state()); });
        QVERIFY(timer.state() && timer.isRunning());

        m_clock->advance(30s);
        QCOMPARE(progressOf(timer), 0.5);
        QVERIFY(stateAtTick.isEmpty());

        m_clock->advance(30s);
        QCOMPARE(stateAtTick, QList<bool>{false}); // expired before the callback runs
        QVERIFY(!timer.isRunning());
        QCOMPARE(progressOf(timer), 0.0);
        m_clock->advance(5min);
        QCOMPARE(stateAtTick.size(), 1); // one-shot: nothing until a restart
    }

    void aTickThatRestartsFirstKeepsTheBeat()
    {
        TimerController timer;
        QList<QDateTime> ticks;
        const QDateTime begin = m_clock->now();
        timer.start([&] {
            timer.restart();
            ticks.append(m_clock->now());
        });
        m_clock->advance(5min);
        QCOMPARE(ticks.size(), 5);
        for (int i = 0; i < ticks.size(); ++i)
            QCOMPARE(ticks.at(i), begin.addSecs(60 * (i + 1)));
        QVERIFY(timer.state());
        QCOMPARE(m_clock->activeTimerCount(), 1);
    }

    void stopEndsTheTicksAndAStartAfterwardsRunsOneTimer()
    {
        TimerController timer;
        int ticks = 0;
        timer.start([&] { ++ticks; });
        m_clock->advance(20s);
        timer.stop();
        QVERIFY(!timer.state() && !timer.isRunning());
        QCOMPARE(progressOf(timer), 0.0);
        m_clock->advance(2min);
        QCOMPARE(ticks, 0);

        timer.start([&] { ++ticks; });
        timer.start([&] { ticks += 10; }); // replaces the counting one
        m_clock->advance(60s);
        QCOMPARE(ticks, 10);
        QCOMPARE(m_clock->activeTimerCount(), 0);
    }

    void theProgressCellShowsTheElapsedPartOfThePeriod()
    {
        CellContainer container;
        Ref ref(container);
        QObject view;
        ref.observe(checkServerTimerProgressProvider, &view, [](const AsyncValue<double> &) {});
        QVERIFY(ref.read(checkServerTimerProgressProvider).isLoading());
        m_clock->advance(1s);
        QCOMPARE(ref.read(checkServerTimerProgressProvider).value(), 0.0); // not started

        auto timer = ref.read(timerControllerProvider);
        timer->start([] {});
        m_clock->advance(30s);
        QCOMPARE(ref.read(checkServerTimerProgressProvider).value(), 0.5);
        m_clock->advance(30s);
        QCOMPARE(ref.read(checkServerTimerProgressProvider).value(), 0.0); // expired, no restart
        timer->restart();
        m_clock->advance(15s);
        QCOMPARE(ref.read(checkServerTimerProgressProvider).value(), 0.25);
    }

    void disposeSilencesTheTimer()
    {
        TimerController timer;
        int ticks = 0;
        timer.start([&] { ++ticks; });
        timer.dispose();
        m_clock->advance(2min);
        QCOMPARE(ticks, 0);
        timer.restart(); // no timer any more
        QVERIFY(!timer.isRunning());
    }
};

QTEST_GUILESS_MAIN(TimerControllerTest)
#include "timer_controller_test.moc"

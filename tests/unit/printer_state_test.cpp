// The chosen printer's state: how the print system's words are read, when it is read, what goes
// into the log and when a problem is one of the station's health.
#include "core/features/home/engine/printer_monitor.h"
#include "core/features/home/engine/station_health.h"
#include "core/features/home/presentation/pages/homepage_controller.h"

#include "fake_printing.h"
#include "station_fixture.h"

#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(PrinterStatus)
Q_DECLARE_METATYPE(PrinterCondition)

namespace {

const QString printerUrl = QStringLiteral("ipp://localhost:8632/printers/TestPrinter");

PrinterStatus unreachableDevice()
{
    PrinterStatus status = queueStatus(PrinterQueueState::Idle);
    status.deviceAnswers = false;
    return status;
}

} // namespace

class PrinterStateTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationFixture> m_station;
    std::shared_ptr<FakePrinting> m_printing;

    Ref &ref() { return m_station->ref(); }
    FakeClock &clock() { return m_station->clock(); }

    std::shared_ptr<PrinterMonitor> monitor() { return ref().read(printerMonitorProvider); }
    PrinterState shown() { return ref().read(printerStateProvider); }

    // What the station's health holds of the printer.
    QStringList problems()
    {
        QStringList descriptions;
        for (const HealthProblem &problem : ref().read(healthProblemsProvider))
            if (problem.cause == HealthCause::printerCannotPrint)
                descriptions.append(problem.description);
        return descriptions;
    }

    // Lets the worker's answer arrive: the fake answers at once, on the next turn of the loop.
    void settle() { QTest::qWait(0); }

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        m_printing = std::make_shared<FakePrinting>();
        m_station->provide<PrintingPlugin>(m_printing);
        m_station->keepStationFilesIn();
        ref().set(selectedPrinterUrlProvider, printerUrl);
    }

    void cleanup()
    {
        monitor()->stop();
        m_station.reset();
    }

    void theQueueIsReadAsTheOperatorWouldSayIt_data()
    {
        QTest::addColumn<PrinterStatus>("status");
        QTest::addColumn<PrinterCondition>("condition");
        QTest::addColumn<bool>("canPrint");

        using Q = PrinterQueueState;
        using C = PrinterCondition;
        QTest::newRow("idle") << queueStatus(Q::Idle) << C::Ready << true;
        QTest::newRow("printing") << queueStatus(Q::Processing) << C::Printing << true;
        QTest::newRow("printing, cups notes")
            << queueStatus(Q::Processing, "cups-waiting-for-job-completed") << C::Printing << true;
        QTest::newRow("stopped (cupsdisable)")
            << queueStatus(Q::Stopped, "paused", "Paused") << C::Paused << false;
        QTest::newRow("not accepting (cupsreject)")
            << queueStatus(Q::Idle, "none", "Rejecting Jobs", false) << C::NotAccepting << false;
        QTest::newRow("connecting to device")
            << queueStatus(Q::Processing, "connecting-to-device") << C::Offline << false;
        QTest::newRow("offline report")
            << queueStatus(Q::Idle, "offline-report") << C::Offline << false;
        QTest::newRow("unreachable, said in the message")
            << queueStatus(Q::Processing, "none",
                           "The printer may not exist or is unavailable at this time.")
            << C::Offline << false;
        QTest::newRow("device does not answer") << unreachableDevice() << C::Offline << false;
        QTest::newRow("out of paper")
            << queueStatus(Q::Idle, "media-empty-error") << C::OutOfPaper << false;
        QTest::newRow("out of paper, no severity")
            << queueStatus(Q::Idle, "media-empty") << C::OutOfPaper << false;
        QTest::newRow("paper needed")
            << queueStatus(Q::Processing, "media-needed-error") << C::OutOfPaper << false;
        QTest::newRow("jam") << queueStatus(Q::Idle, "media-jam-error") << C::Jammed << false;
        QTest::newRow("door open")
            << queueStatus(Q::Idle, "door-open-error") << C::DoorOpen << false;
        QTest::newRow("cover open")
            << queueStatus(Q::Idle, "cover-open-error") << C::DoorOpen << false;
        QTest::newRow("paper out on a stopped queue")
            << queueStatus(Q::Stopped, "media-empty-error,paused") << C::OutOfPaper << false;
        QTest::newRow("toner low")
            << queueStatus(Q::Idle, "toner-low-warning") << C::LowToner << true;
        QTest::newRow("marker supply low, no severity")
            << queueStatus(Q::Processing, "marker-supply-low") << C::LowToner << true;
        QTest::newRow("paper low is no warning of toner")
            << queueStatus(Q::Idle, "media-low-report") << C::Ready << true;
        QTest::newRow("toner empty")
            << queueStatus(Q::Idle, "toner-empty-error") << C::Fault << false;
        QTest::newRow("another error")
            << queueStatus(Q::Idle, "fuser-over-temp-error") << C::Fault << false;
    }
    void theQueueIsReadAsTheOperatorWouldSayIt()
    {
        QFETCH(PrinterStatus, status);
        QFETCH(PrinterCondition, condition);
        QFETCH(bool, canPrint);
        m_printing->printer = status;

        monitor()->start();
        settle();

        QCOMPARE(shown().condition, condition);
        QCOMPARE(shown().canPrint(), canPrint);
        QCOMPARE(shown().printerName, QStringLiteral("TestPrinter"));
        QCOMPARE(shown().message, status.stateMessage);
    }

    void aPrintSystemThatDoesNotAnswerCannotPrint()
    {
        m_printing->printerError = QStringLiteral("The print system at localhost:8632 cannot be "
                                                  "reached");
        monitor()->start();
        settle();
        QCOMPARE(shown().condition, PrinterCondition::Unavailable);
        QVERIFY(!shown().canPrint());
        QVERIFY(shown().message.contains(QStringLiteral("cannot be reached")));
    }

    void itIsReadEveryHalfMinuteAndWhenAnotherPrinterIsChosen()
    {
        monitor()->start();
        settle();
        QCOMPARE(m_printing->printerLooks, 1);
        clock().advance(PrinterMonitor::readInterval - 1s);
        settle();
        QCOMPARE(m_printing->printerLooks, 1);
        clock().advance(1s);
        settle();
        QCOMPARE(m_printing->printerLooks, 2);

        m_printing->printer = queueStatus(PrinterQueueState::Stopped, "paused");
        ref().set(selectedPrinterUrlProvider, QStringLiteral("ipp://localhost:8632/printers/B"));
        settle();
        QCOMPARE(m_printing->printerLooks, 3);
        QCOMPARE(shown().condition, PrinterCondition::Paused);

        monitor()->stop();
        clock().advance(5min);
        settle();
        QCOMPARE(m_printing->printerLooks, 3);
    }

    void aLastingProblemIsOneProblemOfTheHealthUntilItClears()
    {
        monitor()->start();
        settle();
        m_printing->printer =
            queueStatus(PrinterQueueState::Idle, "media-empty-error", "Out of paper");
        clock().advance(PrinterMonitor::readInterval);
        settle();
        QCOMPARE(shown().condition, PrinterCondition::OutOfPaper);

        // A short problem is only logged.
        for (int read = 0; read < 19; ++read) {
            clock().advance(PrinterMonitor::readInterval);
            settle();
        }
        QVERIFY(problems().isEmpty());
        clock().advance(PrinterMonitor::readInterval);
        settle();
        const QStringList begun = problems();
        QCOMPARE(begun.size(), 1);
        QVERIFY(begun.first().contains(QStringLiteral("TestPrinter")));
        QVERIFY(begun.first().contains(QStringLiteral("media-empty-error")));
        QVERIFY(begun.first().contains(QStringLiteral("10 min")));

        // Another cause of the same outage is the same problem.
        m_printing->printer = queueStatus(PrinterQueueState::Idle, "media-jam-error");
        for (int read = 0; read < 40; ++read) {
            clock().advance(PrinterMonitor::readInterval);
            settle();
        }
        QCOMPARE(problems(), begun);

        m_printing->printer = queueStatus(PrinterQueueState::Idle);
        clock().advance(PrinterMonitor::readInterval);
        settle();
        QVERIFY(problems().isEmpty());
        clock().advance(10min);
        settle();
        QCOMPARE(m_station->loggedMessages(QStringLiteral("info"))
                     .filter(QStringLiteral("can print again (after 30 min)"))
                     .size(),
                 1);
    }

    void aWarningIsNeverReported()
    {
        m_printing->printer = queueStatus(PrinterQueueState::Idle, "toner-low-warning");
        monitor()->start();
        clock().advance(1h);
        settle();
        QCOMPARE(shown().condition, PrinterCondition::LowToner);
        QVERIFY(problems().isEmpty());
    }
};

QTEST_GUILESS_MAIN(PrinterStateTest)
#include "printer_state_test.moc"

// The station stopped mid-run and started again over the same stores and server: it loses no
// report, prints none twice, makes the tries it owed and asks the print system about a report
// handed over at the stop before printing it again.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/preferences/preferences.h"
#include "service_simulator.h"

#include "pipeline_run_fixture.h"

#include "await_outcome.h"
#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_printing.h"
#include "simulator_requests.h"
#include "station_fixture.h"

#include <QTest>

using namespace std::chrono_literals;

class PipelineRestartTest final : public QObject, private PipelineRunFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void aStopMidRunLosesNothingAndPrintsNothingTwice()
    {
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("1"));
        ref().read(homePageControllerProvider)->initTimer();
        settle();
        completeService(QStringLiteral("S-1"));
        completeService(QStringLiteral("S-2"));
        // The first tick (60 s) takes S-1 and S-2 on for 120 s; S-3 completes meanwhile and the
        // second tick (120 s) takes it on for 180 s.
        run(70s);
        completeService(QStringLiteral("S-3"));
        // Stopped the moment S-1 has printed: S-2 is not printed yet, S-3 waits out the delay.
        while (m_printing->submitted.isEmpty()) {
            clock().advance(1s);
            settle();
        }
        QCOMPARE(pdfRequestIds(*m_simulator), QStringList{"S-1"});
        auto stoppedPrinting = m_printing;

        // Five minutes off while another service completes.
        const QDateTime stoppedAt = clock().now();
        restartAfter(5min);
        SimulatedReport whileOff;
        whileOff.id = QStringLiteral("S-4");
        whileOff.end = stoppedAt.addSecs(120);
        m_simulator->addReport(whileOff);
        ref().read(delayControllerProvider)->setText(QStringLiteral("1"));
        ref().read(homePageControllerProvider)->initTimer();
        run(3min);

        QCOMPARE(stoppedPrinting->submitted.size(), 1);
        QCOMPARE(pdfRequestIds(*m_simulator), (QStringList{"S-2", "S-3", "S-4"}));
        QCOMPARE(m_printing->submitted.size(), 3);
        for (const QString id : {"S-2", "S-3", "S-4"})
            QCOMPARE(listed(id).printed(), std::optional<bool>(true));

        // The first poll after the start asked from the watermark of the stopped run (its last
        // answered fetch, 90 s before 09:02:00), not 90 s back from its own start.
        const QList<RecordedRequest> requests = m_simulator->requests();
        const auto latest =
            std::find_if(requests.cbegin(), requests.cend(), [](const RecordedRequest &request) {
                return request.route == SimulatedRoute::Latest;
            });
        QVERIFY(latest != requests.cend());
        QCOMPARE(latest->query, QByteArray("datetime=2024-05-01T09:01:30.000"));
    }

    // A service completes while the station's wall clock is wrong, or while it is stopped after
    // the clock was wrong. It is asked for and printed once: the fetch window is kept on the
    // server's clock, not on a wall clock that was wrong at some poll.
    void aServiceCompletedWhileTheClockWasWrongIsPrintedOnce_data()
    {
        QTest::addColumn<QString>("scenario");
        for (const char *scenario :
             {"clock far behind at the start, corrected before the first poll",
              "sign-in after a logout, its first polls failing",
              "clock stepped an hour ahead and back", "an excursion for one poll, then a stop"})
            QTest::newRow(scenario) << QString::fromLatin1(scenario);
    }

    void aServiceCompletedWhileTheClockWasWrongIsPrintedOnce()
    {
        QFETCH(QString, scenario);
        const auto startPolling = [this] {
            ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
            ref().read(homePageControllerProvider)->initTimer();
        };
        signIn();
        startPolling();
        run(65s); // the first poll is answered

        if (scenario.startsWith(QLatin1String("clock far behind"))) {
            const QDateTime stoppedAt = clock().now();
            restartAfter(5min);
            clock().stepWall(-48h);
            SimulatedReport whileOff;
            whileOff.id = QStringLiteral("X-1");
            whileOff.end = stoppedAt.addSecs(120);
            m_simulator->addReport(whileOff);
            startPolling();
            run(10s);
            clock().stepWall(48h); // time sync, before the first poll
            run(60s);
        } else if (scenario.startsWith(QLatin1String("sign-in after a logout"))) {
            QVERIFY(!awaitOutcome(
                         ref().read(homePageControllerProvider)->logOut(LogoutReason::Operator))
                         .failed());
            ref().read(timerControllerProvider)->stop();
            run(30s);
            m_simulator->clearRequests();
            signIn();
            QVERIFY(!awaitOutcome(
                         ref()
                             .read(homePageControllerProvider)
                             ->savePrintingParameters(
                                 {{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("7"),
                                   QStringLiteral("7"), QStringLiteral("100")},
                                  printerUrl,
                                  QStringLiteral("0"),
                                  0}))
                         .failed());
            Fault unavailable;
            unavailable.status = 503;
            unavailable.count = 3;
            m_simulator->injectFault(SimulatedRoute::Latest, unavailable);
            startPolling();
            run(30s);
            completeService(QStringLiteral("X-1"), 0);
            run(4min);
            QCOMPARE(latestStatuses(*m_simulator), (QList<int>{503, 503, 503, 200}));
        } else if (scenario.startsWith(QLatin1String("clock stepped"))) {
            clock().stepWall(1h);
            run(60s); // a poll on the wrong clock
            completeService(QStringLiteral("X-1"), 0);
            run(60s); // and another
            clock().stepWall(-1h);
            run(125s);
        } else {
            clock().stepWall(1h);
            run(60s); // one poll on the wrong clock
            clock().stepWall(-1h);
            completeService(QStringLiteral("X-1"), -100); // during the stop
            restartAfter(200s);
            startPolling();
            run(65s);
        }
        QCOMPARE(pdfRequestIds(*m_simulator), QStringList{"X-1"});
        QCOMPARE(m_printing->submitted.size(), 1);
    }

    void aReportThatDidNotComeOutIsTriedAgainAcrossARestart()
    {
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        completeService(QStringLiteral("T-1"));
        Fault fault;
        fault.status = 500;
        fault.count = 2;
        m_simulator->injectFault(SimulatedRoute::Pdf, fault);
        auto printing = poll();
        QTRY_COMPARE(listed("T-1").printed(), std::optional<bool>(false));
        QCOMPARE(pendingRetries().value(QStringLiteral("T-1")), clock().now().addSecs(60));

        // A clock set back meanwhile holds the try back no longer than planned.
        clock().stepWall(-1h);
        run(61s); // the second attempt meets the second failure: next in 5 minutes
        QCOMPARE(pdfRequestIds(*m_simulator).size(), 2);
        QCOMPARE(pendingRetries().value(QStringLiteral("T-1")), clock().now().addSecs(299));
        QCOMPARE(m_printing->submitted.size(), 0);

        restartAfter(10min); // the try survives the stop and is made at the start
        ref().read(homePageControllerProvider)->initTimer();
        run(5s);
        QCOMPARE(pdfRequestIds(*m_simulator), QStringList{"T-1"});
        QCOMPARE(m_printing->submitted.size(), 1);
        QCOMPARE(listed("T-1").printed(), std::optional<bool>(true));
        QVERIFY(pendingRetries().isEmpty());
    }

    // Stopped while the operator's print of a report that owes a try was in the print system:
    // the try at the start asks the print system about it rather than printing it again.
    void aStopDuringTheOperatorsPrintDoesNotPrintItTwice_data()
    {
        QTest::addColumn<bool>("resumedFirst");
        QTest::newRow("waiting for its next try") << false;
        QTest::newRow("resumed at a start, and waiting for its next try again") << true;
    }

    void aStopDuringTheOperatorsPrintDoesNotPrintItTwice()
    {
        QFETCH(bool, resumedFirst);
        takeOnOwingATry(QStringLiteral("O-1"), resumedFirst ? 2 : 1);
        if (resumedFirst) {
            restartAfter(2min); // its try is made at the start, and fails again
            ref().read(homePageControllerProvider)->initTimer();
            run(5s);
            QCOMPARE(pdfRequestIds(*m_simulator), QStringList{"O-1"});
            QVERIFY(pendingRetries().contains(QStringLiteral("O-1")));
        }

        m_printing->holdSubmissions = true;
        auto manual = service()->printReport(listed("O-1"));
        QTRY_COMPARE(m_printing->submitted.size(), 1);
        const PrintJobRequest handedOver = m_printing->submitted.first();

        restartAfter(10min);
        m_printing->acceptWithoutAnswer(handedOver);
        ref().read(homePageControllerProvider)->initTimer();
        run(5s);
        QCOMPARE(m_printing->findings, 1);
        QCOMPARE(m_printing->submitted.size(), 0);
        QVERIFY(pdfRequestIds(*m_simulator).isEmpty());
        QCOMPARE(listed("O-1").printed(), std::optional<bool>(true));
        QVERIFY(pendingRetries().isEmpty());
    }

    // Stopped after the document went to the print system and before its answer came: at the
    // start the print system is asked for a job of the report before it is printed again.
    void aReportHandedOverAtTheStopIsPrintedAgainOnlyWithoutAJob_data()
    {
        QTest::addColumn<bool>("taken");
        // The print system cannot be asked at the start: the try a minute later asks again.
        QTest::addColumn<bool>("firstLookupFails");
        QTest::newRow("the print system took it") << true << false;
        QTest::newRow("it never reached the print system") << false << false;
        QTest::newRow("took it, and could not be asked at first") << true << true;
        QTest::newRow("never reached it, and could not be asked at first") << false << true;
    }

    void aReportHandedOverAtTheStopIsPrintedAgainOnlyWithoutAJob()
    {
        QFETCH(bool, taken);
        QFETCH(bool, firstLookupFails);
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        completeService(QStringLiteral("H-1"));
        m_printing->holdSubmissions = true;
        auto printing = poll();
        QTRY_COMPARE(m_printing->submitted.size(), 1);
        const PrintJobRequest handedOver = m_printing->submitted.first();
        QCOMPARE(handedOver.documentName, QStringLiteral("Report H-1"));
        QCOMPARE(handedOver.jobName,
                 QStringLiteral("Report H-1 · ") + listed("H-1").carNumber().value_or(QString()));

        restartAfter(2min);
        if (taken)
            m_printing->acceptWithoutAnswer(handedOver);
        m_printing->failingFindings = firstLookupFails ? 1 : 0;
        ref().read(homePageControllerProvider)->initTimer();
        run(firstLookupFails ? 65s : 5s);
        QCOMPARE(m_printing->findings, firstLookupFails ? 2 : 1);
        QCOMPARE(m_printing->submitted.size(), taken ? 0 : 1);
        QCOMPARE(pdfRequestIds(*m_simulator).size(), taken ? 0 : 1);
        QCOMPARE(listed("H-1").printed(), std::optional<bool>(true));
    }
};

QTEST_MAIN(PipelineRestartTest)
#include "pipeline_restart_test.moc"

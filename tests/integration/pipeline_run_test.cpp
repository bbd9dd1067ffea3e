// From poll tick to paper against the service simulator over real HTTP on 127.0.0.1, with a
// print system that keeps what it is sent, over virtual minutes: every report the service
// completed is printed once and in order, through overlapping ticks and windows, a failing tick,
// a lost sign-in, reports that did not come out, a clock set back and logouts.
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

class PipelineRunTest final : public QObject, private PipelineRunFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void everyCompletedServiceIsPrintedOnceInOrder()
    {
        ref().read(delayControllerProvider)->setText(QStringLiteral("2"));
        ref().read(homePageControllerProvider)->initTimer();
        settle();
        QVERIFY(ref().read(serviceStartedProvider));

        // A service completes 10 s into each minute; the fourth tick fails with 500.
        QStringList completed;
        run(10min, [&](int second) {
            if (second % 60 == 10 && completed.size() < 7)
                completed.append(completeService(QStringLiteral("R-%1").arg(second / 60)).id);
            if (second == 230) {
                Fault fault;
                fault.status = 500;
                m_simulator->injectFault(SimulatedRoute::Latest, fault);
            }
        });

        QCOMPARE(latestStatuses(*m_simulator).count(500), 1);
        QCOMPARE(pdfRequestIds(*m_simulator), completed);
        QCOMPARE(m_printing->submitted.size(), completed.size());
        for (const QString &id : completed)
            QCOMPARE(listed(id).printed(), std::optional<bool>(true));
        QVERIFY(!ref().read(isPrintingBoolProvider));
        QVERIFY(!ref().read(showAnimationProvider));

        // The service no longer accepts the station: the next tick signs it out.
        m_simulator->revokeAllTokens();
        run(61s);
        QVERIFY(latestStatuses(*m_simulator).contains(401));
        QVERIFY(!ref().read(serviceStartedProvider));
        QVERIFY(ref().read(reportListProvider).isEmpty());
        QVERIFY(!ref().read(lastSuccessTimeProvider));
        QVERIFY(!m_credentials->items.contains(QStringLiteral("personal_token")));
        QCOMPARE(m_printing->submitted.size(), completed.size());
    }

    void aTickWithoutNetworkFetchesNothingAndTheNextReachesBack()
    {
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref().read(homePageControllerProvider)->initTimer();
        run(60s); // first tick: answered
        QCOMPARE(latestStatuses(*m_simulator).size(), 1);

        completeService(QStringLiteral("N-1"));
        m_connectivity->hosts.clear();
        run(120s); // two ticks without network
        QCOMPARE(latestStatuses(*m_simulator).size(), 1);
        m_connectivity->resolve(QStringLiteral("127.0.0.1"));
        run(60s);
        QCOMPARE(pdfRequestIds(*m_simulator), QStringList{"N-1"});
        const RecordedRequest last = m_simulator->requests().at(1);
        // 60 s after the reference moment of the first tick, 90 s before its start.
        QCOMPARE(last.query, QByteArray("datetime=2024-05-01T09:00:30.000"));
    }

    void aBatchWhoseSecondPdfFailsPrintsTheOthers()
    {
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        for (const char *id : {"B-1", "B-2", "B-3"})
            completeService(QString::fromLatin1(id));
        auto printing = poll();
        QTRY_COMPARE(m_printing->submitted.size(), 1);
        QCOMPARE(ref().read(reportListProvider).size(), 3);
        Fault fault;
        fault.status = 404;
        m_simulator->injectFault(SimulatedRoute::Pdf, fault);
        run(5s);
        QTRY_COMPARE(m_printing->submitted.size(), 2);
        QCOMPARE(listed("B-1").printed(), std::optional<bool>(true));
        QCOMPARE(listed("B-2").printed(), std::optional<bool>(false));
        QCOMPARE(listed("B-3").printed(), std::optional<bool>(true));

        // A manual print that meets the same answer leaves the mark as it was.
        m_simulator->injectFault(SimulatedRoute::Pdf, fault);
        QVERIFY(!ref().read(isPrintingBoolProvider));
        auto again = service()->printReport(listed("B-3"));
        QVERIFY(ref().read(isPrintingBoolProvider));
        QTRY_VERIFY(!ref().read(isPrintingBoolProvider));
        QCOMPARE(m_simulator->requests().constLast().status, 404);
        QCOMPARE(listed("B-3").printed(), std::optional<bool>(true));
        QCOMPARE(m_printing->submitted.size(), 2);
    }

    void thePdfIsAskedForWithTheStationsSettings()
    {
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref().read(topMarginControllerProvider)->setText(QStringLiteral("3"));
        ref().read(leftMarginControllerProvider)->setText(QStringLiteral("12.5"));
        ref().read(scaleControllerProvider)->setText(QStringLiteral("95"));
        ref().set(savedReportTypeIndexProvider, 1);
        completeService(QStringLiteral("Q-1"));
        auto printing = poll();
        QTRY_COMPARE(m_printing->submitted.size(), 1);
        const RecordedRequest pdf = m_simulator->requests().last();
        QCOMPARE(pdf.route, SimulatedRoute::Pdf);
        QCOMPARE(pdf.query, QByteArray("top=3&bottom=0&left=12.5&right=7&scale=0.95&type=formal"));
        QCOMPARE(m_printing->submitted.first().orientation, PageOrientation::Portrait);
        QVERIFY(m_printing->submitted.first().pdf.startsWith("%PDF"));

        // A scale typed half-way does not cost the batch: the saved one is used.
        awaitOutcome(
            Preferences::instance().setString(QStringLiteral("scale_value"), QStringLiteral("80")));
        ref().read(scaleControllerProvider)->setText(QStringLiteral("8x"));
        completeService(QStringLiteral("Q-2"));
        auto printingMore = poll();
        QTRY_COMPARE(m_printing->submitted.size(), 2);
        QVERIFY(m_simulator->requests().constLast().query.contains("&scale=0.8&"));
    }

    void aReportIsGivenUpAfterItsLastTryAndLeftToThePrintButton()
    {
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        completeService(QStringLiteral("G-1"));
        Fault fault;
        fault.status = 404;
        fault.count = 4;
        m_simulator->injectFault(SimulatedRoute::Pdf, fault);
        auto printing = poll();
        idle(22min);
        QCOMPARE(pdfRequestIds(*m_simulator).size(), 4); // the first attempt and three tries
        QCOMPARE(listed("G-1").printed(), std::optional<bool>(false));
        QVERIFY(pendingRetries().isEmpty());
        idle(30min);
        QCOMPARE(pdfRequestIds(*m_simulator).size(), 4);

        auto again = service()->printReport(listed("G-1"));
        run(3s);
        QCOMPARE(listed("G-1").printed(), std::optional<bool>(true));
        QCOMPARE(m_printing->submitted.size(), 1);
    }

    void aReportTheIdMemoryForgotIsNotPrintedAgainWhenItComesBack()
    {
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref().read(homePageControllerProvider)->initTimer();
        settle();
        completeService(QStringLiteral("K-1"));
        run(65s);
        QCOMPARE(m_printing->submitted.size(), 1);

        // Three quiet hours; the fetch after them reaches back over them and the memory then
        // forgets what no later window can reach.
        ref().read(timerControllerProvider)->stop();
        clock().advance(3h);
        ref().read(homePageControllerProvider)->initTimer();
        run(65s);
        QVERIFY(!receivedReportIds().contains(QStringLiteral("K-1")));
        QCOMPARE(receivedReportIds().size(), 0);

        // The service lists K-1 again (completed anew): the state file knows it was printed.
        completeService(QStringLiteral("K-1"));
        completeService(QStringLiteral("K-2"));
        run(65s);
        QCOMPARE(pdfRequestIds(*m_simulator), (QStringList{"K-1", "K-2"}));
        QCOMPARE(m_printing->submitted.size(), 2);
    }

    // A clock set back an hour: the window keeps to the service's clock, so a service that
    // completes meanwhile is fetched; after a sleep the poll comes within seconds of the wake-up.
    void aClockSetBackOrASleepLosesNoService()
    {
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref().read(homePageControllerProvider)->initTimer();
        settle();
        run(65s);
        QCOMPARE(latestStatuses(*m_simulator).size(), 1);

        clock().stepWall(-1h);
        completeService(QStringLiteral("W-1"));
        run(60s);
        QCOMPARE(pdfRequestIds(*m_simulator), QStringList{"W-1"});
        QCOMPARE(m_printing->submitted.size(), 1);

        clock().suspend(10min);
        completeService(QStringLiteral("W-2"), 120);
        const qsizetype fetchesBefore = latestStatuses(*m_simulator).size();
        run(TimerController::overrunCheckInterval + 1s);
        QCOMPARE(latestStatuses(*m_simulator).size(), fetchesBefore + 1);
        QCOMPARE(pdfRequestIds(*m_simulator), (QStringList{"W-1", "W-2"}));
    }

    void aSecondPrintOfAReportUnderWayIsNotStarted()
    {
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        completeService(QStringLiteral("M-1"));
        m_printing->holdSubmissions = true;
        auto printing = poll();
        QTRY_COMPARE(m_printing->submitted.size(), 1);
        QVERIFY(ref().read(printingReportIdsProvider).contains(QStringLiteral("M-1")));

        auto manual = service()->printReport(listed("M-1"));
        settle();
        m_printing->releaseSubmissions();
        run(3s);
        QCOMPARE(pdfRequestIds(*m_simulator), QStringList{"M-1"});
        QCOMPARE(m_printing->submitted.size(), 1);
        QCOMPARE(listed("M-1").printed(), std::optional<bool>(true));
        QVERIFY(ref().read(printingReportIdsProvider).isEmpty());
    }

    // The operator's print of a report that owes a try fails: the report is left as it was, and
    // its try prints it.
    void aFailedOperatorsPrintLeavesTheAutomaticPrintToCome_data()
    {
        QTest::addColumn<bool>("printerRefuses");
        QTest::newRow("its PDF cannot be had") << false;
        QTest::newRow("the print system refuses the job") << true;
    }

    void aFailedOperatorsPrintLeavesTheAutomaticPrintToCome()
    {
        QFETCH(bool, printerRefuses);
        takeOnOwingATry(QStringLiteral("P-1"), printerRefuses ? 1 : 2);
        const QDateTime tryAt = pendingRetries().value(QStringLiteral("P-1"));

        if (printerRefuses)
            m_printing->submitError = QStringLiteral("The printer is not accepting jobs");
        auto manual = service()->printReport(listed("P-1"));
        run(3s);
        QCOMPARE(m_printing->submitted.size(), printerRefuses ? 1 : 0);
        QCOMPARE(listed("P-1").printed(), std::optional<bool>(false));
        QCOMPARE(pendingRetries().value(QStringLiteral("P-1")), tryAt);

        m_printing->submitError.reset();
        run(65s);
        QCOMPARE(m_printing->submitted.size(), printerRefuses ? 2 : 1);
        QCOMPARE(listed("P-1").printed(), std::optional<bool>(true));
        QVERIFY(pendingRetries().isEmpty());
    }

    // A PDF that arrives after the sign-in ended is not handed to the printer, whoever asked
    // for it.
    void aDownloadFinishingAfterALogoutHandsNothingOver_data()
    {
        QTest::addColumn<bool>("byOperator");
        QTest::newRow("a report's automatic print") << false;
        QTest::newRow("the operator's print") << true;
    }

    void aDownloadFinishingAfterALogoutHandsNothingOver()
    {
        QFETCH(bool, byOperator);
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        completeService(QStringLiteral("D-1"));
        Fault slow;
        slow.delay = 500ms;
        // Held as the poll holds it: the logout drops the service's hold meanwhile.
        const auto engine = service()->engine();
        if (byOperator) {
            const auto fetched = awaitOutcome(engine->fetch());
            auto printing = engine->printBatch(*fetched.value);
            QTRY_COMPARE(m_printing->submitted.size(), 1);
            run(3s);
            m_simulator->injectFault(SimulatedRoute::Pdf, slow);
            auto manual = service()->printReport(listed("D-1"));
            QTRY_COMPARE(pdfRequestIds(*m_simulator).size(), 2);
        } else {
            m_simulator->injectFault(SimulatedRoute::Pdf, slow);
            const auto fetched = awaitOutcome(engine->fetch());
            auto printing = engine->printBatch(*fetched.value);
            QTRY_COMPARE(pdfRequestIds(*m_simulator).size(), 1);
        }
        const qsizetype before = m_printing->submitted.size();
        QVERIFY(
            !awaitOutcome(ref().read(homePageControllerProvider)->logOut(LogoutReason::Operator))
                 .failed());
        ref().read(timerControllerProvider)->stop();
        idle(1min);
        QCOMPARE(m_printing->submitted.size(), before);
    }

    void aLogoutEndsTheRunAndOnlyALostSignInKeepsWhatItTookOn_data()
    {
        QTest::addColumn<bool>("signInLost");
        QTest::newRow("the operator logs out") << false;
        QTest::newRow("the sign-in is lost") << true;
    }

    void aLogoutEndsTheRunAndOnlyALostSignInKeepsWhatItTookOn()
    {
        QFETCH(bool, signInLost);
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("2"));
        ref().read(homePageControllerProvider)->initTimer();
        settle();
        completeService(QString::fromLatin1(signInLost ? "L-lost" : "L-op"));
        run(61s); // taken on, waiting out the delay
        awaitOutcome(ref()
                         .read(homePageControllerProvider)
                         ->logOut(signInLost ? LogoutReason::SignInLost : LogoutReason::Operator));
        ref().read(timerControllerProvider)->stop(); // the home screen goes with the logout
        idle(3min);
        QCOMPARE(m_printing->submitted.size(), 0);
        QVERIFY(ref().read(reportListProvider).isEmpty());

        // The same account signs in again.
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref().read(homePageControllerProvider)->initTimer();
        run(2min);
        QCOMPARE(m_printing->submitted.size(), signInLost ? 1 : 0);
    }

    void aJobStillPrintingAtTheLimitIsFollowedAndALateFailureTriedAgain()
    {
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        completeService(QStringLiteral("F-1"));
        // The first job works on past the 20-second limit and is then aborted; the next prints.
        m_printing->statusOf = [](const PrintJob &job, int look) {
            if (job.id > 1)
                return jobStatus(PrintJobState::Completed);
            return jobStatus(look < 50 ? PrintJobState::Processing : PrintJobState::Aborted);
        };
        auto printing = poll();
        run(23s);
        QCOMPARE(listed("F-1").printed(), std::optional<bool>(true)); // counted at the limit
        QVERIFY(m_printing->cancelled.isEmpty());
        idle(1min);
        QCOMPARE(listed("F-1").printed(), std::optional<bool>(false));
        QVERIFY(pendingRetries().contains(QStringLiteral("F-1")));
        idle(1min);
        QCOMPARE(m_printing->submitted.size(), 2);
        QCOMPARE(listed("F-1").printed(), std::optional<bool>(true));
        QVERIFY(pendingRetries().isEmpty());
    }
};

QTEST_MAIN(PipelineRunTest)
#include "pipeline_run_test.moc"

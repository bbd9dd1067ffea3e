// From poll tick to paper against the service simulator over real HTTP on 127.0.0.1, with a
// print system that keeps what it is sent, over virtual minutes: every report the service
// completed is printed once and in order, through overlapping ticks and windows, a failing tick,
// a lost sign-in, a stop of the station mid-run, reports that did not come out and logouts.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/preferences/preferences.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "fake_printing.h"
#include "simulator_requests.h"
#include "station_fixture.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString printerUrl = QStringLiteral("ipp://localhost/printers/Test");

QList<int> latestStatuses(const ServiceSimulator &simulator)
{
    QList<int> statuses;
    for (const RecordedRequest &request : simulator.requests()) {
        if (request.route == SimulatedRoute::Latest)
            statuses.append(request.status);
    }
    return statuses;
}

} // namespace

class PipelineRunTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationFixture> m_station;
    std::shared_ptr<FakePrinting> m_printing;
    std::shared_ptr<FakeConnectivity> m_connectivity;
    std::shared_ptr<FakeCredentialStore> m_credentials;
    std::unique_ptr<ServiceSimulator> m_simulator;
    // Stopped stations' print systems: their suspended work never resumes but still holds them.
    QList<std::shared_ptr<FakePrinting>> m_stoppedPrinting;

    Ref &ref() { return m_station->ref(); }
    FakeClock &clock() { return m_station->clock(); }

    // Stops the station where it stands and starts a new one `downtime` later over the same
    // stores (preferences, keyring, state file) and server.
    void restartAfter(std::chrono::seconds downtime)
    {
        settle();
        m_stoppedPrinting.append(m_printing);
        m_station->restart(std::make_shared<FakeClock>(clock().now().addSecs(downtime.count())));
        m_printing = std::make_shared<FakePrinting>();
        m_station->provide<PrintingPlugin>(m_printing);
        receivedReportIds().clear();
        m_simulator->clearRequests();
        ref().set(selectedPrinterUrlProvider, printerUrl);
    }

    void signIn()
    {
        m_credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
        awaitOutcome(Preferences::instance().setStringList(
            QStringLiteral("user_info_list"),
            {QStringLiteral("acme"), QStringLiteral("operator")}));
    }

    QMap<QString, QDateTime> pendingRetries() { return ref().read(pendingRetriesProvider); }

    // Lets the loopback exchanges in flight finish: until the service has received nothing new
    // for a moment.
    void settle()
    {
        qsizetype before = -1;
        // Quiet once no exchange with the server and no write to the state file is under way.
        while (before != m_simulator->requests().size() || m_station->workInFlight()) {
            before = m_simulator->requests().size();
            QTest::qWait(50);
        }
    }

    // Moves virtual time second by second, letting real network exchanges finish in between.
    void run(std::chrono::seconds duration, const std::function<void(int)> &atSecond = {})
    {
        for (int second = 1; second <= duration.count(); ++second) {
            clock().advance(1s);
            settle();
            if (atSecond)
                atSecond(second);
        }
    }

    // The same in steps of ten seconds, for long quiet spans.
    void idle(std::chrono::seconds duration)
    {
        for (auto passed = 0s; passed < duration; passed += 10s) {
            clock().advance(std::min(10s, duration - passed));
            settle();
        }
    }

    std::shared_ptr<HomePageService> service() { return ref().read(homePageServiceProvider); }

    SimulatedReport completeService(const QString &id, int endSecondsAgo = 5)
    {
        SimulatedReport report;
        report.id = id;
        report.end = clock().now().addSecs(-endSecondsAgo);
        return m_simulator->addReport(report);
    }

    Report listed(const QString &id)
    {
        for (const Report &report : ref().read(reportListProvider))
            if (report.id() == id)
                return report;
        return Report();
    }

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        m_simulator = std::make_unique<ServiceSimulator>();
        QVERIFY(m_simulator->listen());
        m_printing = std::make_shared<FakePrinting>();
        m_connectivity = std::make_shared<FakeConnectivity>();
        m_connectivity->resolve(QStringLiteral("127.0.0.1"));
        m_credentials = std::make_shared<FakeCredentialStore>();
        m_credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
        m_station->provide<PrintingPlugin>(m_printing);
        m_station->provide<ConnectivityPlugin>(m_connectivity);
        m_station->provide<CredentialStorePlugin>(m_credentials);
        m_station->provide<PreferencesPlugin>(std::make_shared<FakePreferences>());
        m_station->configure(QStringLiteral("BASE_URL=") + m_simulator->baseUrl().toString() +
                             QStringLiteral("\nDO_PRINTING=true\n"));
        m_station->keepStationFilesIn();
        ref().set(selectedPrinterUrlProvider, printerUrl);
    }

    void cleanup()
    {
        // Let the work under way end (fetches waiting out their delay, prints their pause) before
        // the cells it uses go; no new tick starts. The clock stays for late network events.
        ref().read(timerControllerProvider)->stop();
        idle(3min);
        m_station.reset();
        m_stoppedPrinting.clear();
        receivedReportIds().clear();
        m_simulator.reset();
    }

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
        const auto fetched = awaitOutcome(service()->fetchReports());
        QCOMPARE(fetched.value->size(), 3);

        auto printing = service()->printReports(*fetched.value);
        QTRY_COMPARE(m_printing->submitted.size(), 1);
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
        const auto fetched = awaitOutcome(service()->fetchReports());
        auto printing = service()->printReports(*fetched.value);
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
        const auto more = awaitOutcome(service()->fetchReports());
        auto printingMore = service()->printReports(*more.value);
        QTRY_COMPARE(m_printing->submitted.size(), 2);
        QVERIFY(m_simulator->requests().constLast().query.contains("&scale=0.8&"));
    }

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

    void aReportThatDidNotComeOutIsTriedAgainAcrossARestart()
    {
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        completeService(QStringLiteral("T-1"));
        Fault fault;
        fault.status = 500;
        fault.count = 2;
        m_simulator->injectFault(SimulatedRoute::Pdf, fault);
        const auto fetched = awaitOutcome(service()->fetchReports());
        auto printing = service()->printReports(*fetched.value);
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
        const auto fetched = awaitOutcome(service()->fetchReports());
        auto printing = service()->printReports(*fetched.value);
        QTRY_COMPARE(m_printing->submitted.size(), 1);
        const PrintJobRequest handedOver = m_printing->submitted.first();
        QCOMPARE(handedOver.documentName, QStringLiteral("Report H-1"));
        QCOMPARE(handedOver.jobName, QStringLiteral("Document"));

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

    void aReportIsGivenUpAfterItsLastTryAndLeftToThePrintButton()
    {
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        completeService(QStringLiteral("G-1"));
        Fault fault;
        fault.status = 404;
        fault.count = 4;
        m_simulator->injectFault(SimulatedRoute::Pdf, fault);
        const auto fetched = awaitOutcome(service()->fetchReports());
        auto printing = service()->printReports(*fetched.value);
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

    // A clock set back an hour: the window follows it, so a service that completes on the
    // corrected clock is fetched; after a sleep the poll comes within seconds of the wake-up.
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
        const auto fetched = awaitOutcome(service()->fetchReports());
        auto printing = service()->printReports(*fetched.value);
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
        const auto fetched = awaitOutcome(service()->fetchReports());
        auto printing = service()->printReports(*fetched.value);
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

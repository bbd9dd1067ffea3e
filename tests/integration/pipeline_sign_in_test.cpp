// Where a run's promise begins and ends, against the service simulator over real HTTP on
// 127.0.0.1 over virtual minutes: work that outlives its sign-in leaves the next sign-in's run
// and fetch window alone, and a first run stopped before its first answered poll catches up from
// the moment the operator saved the settings.
#include "core/features/authentication/application/auth_service.h"
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"
#include "core/features/home/data/print_ledger.h"
#include "core/features/home/engine/fetch_window.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/preferences/preferences.h"
#include "loopback_settle.h"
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
const QString company = QStringLiteral("acme");

// The queries of the fetches of the report list, in the order asked.
QList<QByteArray> latestQueries(const ServiceSimulator &simulator)
{
    QList<QByteArray> queries;
    for (const RecordedRequest &request : simulator.requests())
        if (request.route == SimulatedRoute::Latest)
            queries.append(request.query);
    return queries;
}

QByteArray askedSince(const QDateTime &moment)
{
    return "datetime=" + datetimeText(moment).toUtf8();
}

} // namespace

class PipelineSignInTest final : public QObject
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
    std::shared_ptr<HomePageService> service() { return ref().read(homePageServiceProvider); }
    std::shared_ptr<HomePageController> controller()
    {
        return ref().read(homePageControllerProvider);
    }

    void signIn(const QString &user = QStringLiteral("operator"))
    {
        m_credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
        awaitOutcome(Preferences::instance().setStringList(QStringLiteral("user_info_list"),
                                                           {QStringLiteral("acme"), user}));
    }

    void saveSettings(const QString &delay)
    {
        QVERIFY(!awaitOutcome(controller()->savePrintingParameters(
                                  {{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("7"),
                                    QStringLiteral("7"), QStringLiteral("100")},
                                   printerUrl,
                                   delay,
                                   0}))
                     .failed());
    }

    // The home screen goes with the logout, and its poll with it.
    void logOut(LogoutReason reason)
    {
        QVERIFY(!awaitOutcome(controller()->logOut(reason)).failed());
        ref().read(timerControllerProvider)->stop();
    }

    // Stops the station where it stands and starts a new one `downtime` later over the same
    // stores (preferences, credentials, state file) and server.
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

    // Lets the loopback exchanges in flight finish: until the service has received nothing new
    // for a moment.
    void settle() { settleExchanges(*m_simulator, *m_station); }

    // Moves virtual time second by second, letting real network exchanges finish in between.
    void run(std::chrono::seconds duration) { runSettling(*m_simulator, *m_station, duration); }

    SimulatedReport completeService(const QString &id, const QDateTime &end)
    {
        SimulatedReport report;
        report.id = id;
        report.end = end;
        return m_simulator->addReport(report);
    }

    QStringList unsettledIds()
    {
        QStringList ids;
        for (const UnsettledReport &entry : ref().read(printLedgerProvider)->unsettled(company))
            ids.append(entry.report.id().value_or(QString()));
        return ids;
    }

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        m_simulator = std::make_unique<ServiceSimulator>();
        QVERIFY(m_simulator->listen());
        serveOnVirtualTime(*m_simulator);
        m_printing = std::make_shared<FakePrinting>();
        m_connectivity = std::make_shared<FakeConnectivity>();
        m_connectivity->resolve(QStringLiteral("127.0.0.1"));
        m_credentials = std::make_shared<FakeCredentialStore>();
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
        // Let the work under way end before the cells it uses go; no new tick starts.
        ref().read(timerControllerProvider)->stop();
        run(3min);
        m_station.reset();
        m_stoppedPrinting.clear();
        receivedReportIds().clear();
        m_simulator.reset();
    }

    // The operator logs out while a tick waits for its host lookup; that fetch then fails. The
    // next sign-in keeps its own promises: a report waiting out its delay at a stop is printed
    // after the start.
    void aTickOutlivingItsSignInLeavesTheNextSignInsRunWhole()
    {
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("1"));
        controller()->initTimer();
        settle();
        m_connectivity->answerAfter = 3s;
        run(61s); // the tick at 60 s waits for its lookup
        QCOMPARE(m_connectivity->lookups.size(), 1);
        logOut(LogoutReason::Operator);
        Fault unavailable;
        unavailable.status = 503;
        m_simulator->injectFault(SimulatedRoute::Latest, unavailable);
        run(5s);
        m_connectivity->answerAfter = 0ms;
        QCOMPARE(latestQueries(*m_simulator).size(), 0); // the tick ended with its sign-in
        // A fetch begun with nobody signed in meets the failure instead, and begins no run.
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        QVERIFY(!awaitOutcome(service()->engine()->fetch()).failed());
        QCOMPARE(latestQueries(*m_simulator).size(), 1);
        QCOMPARE(m_printing->submitted.size(), 0);

        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("1"));
        controller()->initTimer();
        run(61s);
        completeService(QStringLiteral("D-1"), clock().now().addSecs(-5));
        run(60s); // taken on, waiting out its minute
        QCOMPARE(unsettledIds(), QStringList{"D-1"});
        QVERIFY(ref().read(printLedgerProvider)->watermark(company));

        restartAfter(5min);
        ref().read(delayControllerProvider)->setText(QStringLiteral("1"));
        controller()->initTimer();
        run(5s);
        QCOMPARE(pdfRequestIds(*m_simulator), QStringList{"D-1"});
        QCOMPARE(m_printing->submitted.size(), 1);
    }

    // Account A takes a report on and loses its sign-in before the delay ends; B of the same
    // company signs in on the station. The company's promise is B's now: the report is printed
    // once, under B.
    void aSecondAccountOfTheCompanyPrintsWhatTheFirstTookOn()
    {
        signIn(QStringLiteral("first"));
        ref().read(delayControllerProvider)->setText(QStringLiteral("1"));
        saveSettings(QStringLiteral("1"));
        controller()->initTimer();
        run(55s);
        completeService(QStringLiteral("T-1"), clock().now());
        run(10s); // the poll at 60 s takes it on, due a minute later
        QCOMPARE(m_printing->submitted.size(), 0);
        logOut(LogoutReason::SignInLost);

        signIn(QStringLiteral("second"));
        ref().read(delayControllerProvider)->setText(QStringLiteral("1"));
        saveSettings(QStringLiteral("1"));
        controller()->initTimer();
        run(4min);
        QCOMPARE(pdfRequestIds(*m_simulator), QStringList{"T-1"});
        QCOMPARE(m_printing->submitted.size(), 1);
    }

    // A fetch answered after the logout leaves the window as the logout left it: the next
    // sign-in, two days later, asks from where its own run begins (within the catch-up limit
    // after a lost sign-in), not from the late answer's moment.
    void aFetchAnsweredAfterALogoutLeavesTheNextSignInsWindow_data()
    {
        QTest::addColumn<bool>("signInLost");
        QTest::newRow("the operator logs out") << false;
        QTest::newRow("the sign-in is lost") << true;
    }

    void aFetchAnsweredAfterALogoutLeavesTheNextSignInsWindow()
    {
        QFETCH(bool, signInLost);
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        QVERIFY(!awaitOutcome(service()->engine()->fetch()).failed());
        clock().advance(60s);
        Fault slow;
        slow.delay = 1s; // real time: the logout is over before the answer comes
        m_simulator->injectFault(SimulatedRoute::Latest, slow);
        auto late = service()->engine()->fetch();
        logOut(signInLost ? LogoutReason::SignInLost : LogoutReason::Operator);
        QVERIFY(!awaitOutcome(std::move(late)).failed());
        QCOMPARE(latestQueries(*m_simulator).size(), 2);
        QVERIFY(!ref().read(lastSuccessTimeProvider));

        // Two days later, with a service completed while nobody was signed in.
        clock().advance(48h);
        completeService(QStringLiteral("A-1"), clock().now().addSecs(-36 * 3600));
        m_simulator->clearRequests();
        signIn();
        const QDateTime signedIn = clock().now();
        controller()->initTimer();
        run(61s);
        // The operator's logout forgot the account's watermark; a lost sign-in kept it.
        const QDateTime since =
            signInLost ? referenceMoment(signedIn.addSecs(60))
                             .addSecs(-std::chrono::seconds(PrintEngine::catchUpLimit()).count())
                       : referenceMoment(signedIn.addSecs(60));
        QCOMPARE(latestQueries(*m_simulator), QList<QByteArray>{askedSince(since)});
        QCOMPARE(pdfRequestIds(*m_simulator), QStringList());
    }

    // Signed in and set up, the station stops before its first poll is answered; two services
    // complete while it is off. The first poll after the start asks from the moment the first
    // poll would have asked from.
    void aFirstRunStoppedBeforeItsFirstPollCatchesUpFromTheSave()
    {
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        const QDateTime savedAt = clock().now();
        QVERIFY(!awaitOutcome(controller()->savePrintingParameters(
                                  {{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("7"),
                                    QStringLiteral("7"), QStringLiteral("100")},
                                   printerUrl,
                                   QStringLiteral("0"),
                                   0}))
                     .failed());
        controller()->initTimer();
        run(10s);
        QCOMPARE(latestQueries(*m_simulator).size(), 0);

        const QDateTime stoppedAt = clock().now();
        restartAfter(240s);
        completeService(QStringLiteral("P-1"), stoppedAt.addSecs(60));
        completeService(QStringLiteral("P-2"), stoppedAt.addSecs(150));
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        controller()->initTimer();
        run(65s);
        const QDateTime firstPollSince = referenceMoment(savedAt.addSecs(60));
        QCOMPARE(latestQueries(*m_simulator), QList<QByteArray>{askedSince(firstPollSince)});
        QCOMPARE(pdfRequestIds(*m_simulator), (QStringList{"P-1", "P-2"}));
        QCOMPARE(m_printing->submitted.size(), 2);
    }

    // The same while the station runs on: a first poll that fails leaves the next one asking
    // from the save.
    void aFirstPollThatFailsLeavesTheNextAskingFromTheSave()
    {
        signIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        const QDateTime savedAt = clock().now();
        QVERIFY(!awaitOutcome(controller()->savePrintingParameters(
                                  {{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("7"),
                                    QStringLiteral("7"), QStringLiteral("100")},
                                   printerUrl,
                                   QStringLiteral("0"),
                                   0}))
                     .failed());
        controller()->initTimer();
        completeService(QStringLiteral("F-1"), savedAt.addSecs(20));
        Fault unavailable;
        unavailable.status = 503;
        m_simulator->injectFault(SimulatedRoute::Latest, unavailable);
        run(121s);
        const QDateTime firstPollSince = referenceMoment(savedAt.addSecs(60));
        QCOMPARE(latestQueries(*m_simulator),
                 (QList<QByteArray>{askedSince(firstPollSince), askedSince(firstPollSince)}));
        QCOMPARE(pdfRequestIds(*m_simulator), QStringList{"F-1"});
    }
};

QTEST_MAIN(PipelineSignInTest)
#include "pipeline_sign_in_test.moc"

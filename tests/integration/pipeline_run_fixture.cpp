/*
 * Implements the shared fixture. setUp builds a station over fakes for printing, connectivity,
 * credentials and preferences, pointed at a loopback simulator whose answers follow virtual time.
 * run, idle and settle move the station's fake clock and let the real HTTP exchanges with the
 * simulator finish in between. restartAfter swaps in a new station, clock and print fake but keeps
 * the simulator, credentials and stores, so tests can check what survives a stop. setUp must run
 * before any other helper, since they all read through the station's ref.
 */
#include "pipeline_run_fixture.h"

#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/preferences/preferences.h"

#include "await_outcome.h"
#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "fake_printing.h"
#include "loopback_settle.h"
#include "simulator_requests.h"
#include "station_fixture.h"

#include <QTest>

using namespace std::chrono_literals;

const QString printerUrl = QStringLiteral("ipp://localhost/printers/Test");

// Statuses of the Latest route only, in recorded order; after three injected 503 faults and one
// answered fetch this yields 503, 503, 503, 200.
QList<int> latestStatuses(const ServiceSimulator &simulator)
{
    QList<int> statuses;
    for (const RecordedRequest &request : simulator.requests()) {
        if (request.route == SimulatedRoute::Latest)
            statuses.append(request.status);
    }
    return statuses;
}

PipelineRunFixture::PipelineRunFixture() = default;
PipelineRunFixture::~PipelineRunFixture() = default;

void PipelineRunFixture::setUp()
{
    m_station = std::make_unique<StationFixture>();
    m_simulator = std::make_unique<ServiceSimulator>();
    // The simulator must be listening before its baseUrl is written into the station's
    // configuration below.
    QVERIFY(m_simulator->listen());
    serveOnVirtualTime(*m_simulator);
    m_printing = std::make_shared<FakePrinting>();
    m_connectivity = std::make_shared<FakeConnectivity>();
    m_connectivity->resolve(QStringLiteral("127.0.0.1"));
    m_credentials = std::make_shared<FakeCredentialStore>();
    // A token is issued up front so the first fetch is accepted even by tests that never call
    // signIn.
    m_credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
    m_station->provide<PrintingPlugin>(m_printing);
    m_station->provide<ConnectivityPlugin>(m_connectivity);
    m_station->provide<CredentialStorePlugin>(m_credentials);
    m_station->provide<PreferencesPlugin>(std::make_shared<FakePreferences>());
    m_station->configure(QStringLiteral("BASE_URL=") + m_simulator->baseUrl().toString() +
                         QStringLiteral("\nDO_PRINTING=true\n"));
    m_station->keepStationFilesIn();
    // The new station made by restartAfter does not carry this over, so restartAfter sets it
    // again.
    ref().set(selectedPrinterUrlProvider, printerUrl);
}

void PipelineRunFixture::tearDown()
{
    // Let the work under way end (fetches waiting out their delay, prints their pause) before
    // the cells it uses go; no new tick starts. The clock stays for late network events.
    ref().read(timerControllerProvider)->stop();
    idle(3min);
    m_station.reset();
    // Cleared only after the station is gone, since the stopped stations' suspended work still
    // holds these print fakes.
    m_stoppedPrinting.clear();
    // Process-wide id memory; cleared so the next test starts with none.
    receivedReportIds().clear();
    m_simulator.reset();
}

Ref &PipelineRunFixture::ref()
{
    return m_station->ref();
}

FakeClock &PipelineRunFixture::clock()
{
    return m_station->clock();
}

void PipelineRunFixture::restartAfter(std::chrono::seconds downtime)
{
    settle();
    // The old print fake stays reachable, so a test can still read what was submitted before the
    // stop.
    m_stoppedPrinting.append(m_printing);
    // The new clock starts `downtime` after the old one: 300 s after 09:01:45 gives 09:06:45.
    m_station->restart(std::make_shared<FakeClock>(clock().now().addSecs(downtime.count())));
    m_printing = std::make_shared<FakePrinting>();
    m_station->provide<PrintingPlugin>(m_printing);
    receivedReportIds().clear();
    // With the log cleared, pdfRequestIds and latestStatuses after a restart count only the new
    // run's requests.
    m_simulator->clearRequests();
    ref().set(selectedPrinterUrlProvider, printerUrl);
}

void PipelineRunFixture::signIn()
{
    m_credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
    awaitOutcome(Preferences::instance().setStringList(
        QStringLiteral("user_info_list"), {QStringLiteral("acme"), QStringLiteral("operator")}));
}

QMap<QString, QDateTime> PipelineRunFixture::pendingRetries()
{
    return ref().read(pendingRetriesProvider);
}

void PipelineRunFixture::settle()
{
    settleExchanges(*m_simulator, *m_station);
}

void PipelineRunFixture::run(std::chrono::seconds duration,
                             const std::function<void(int)> &atSecond)
{
    runSettling(*m_simulator, *m_station, duration, atSecond);
}

void PipelineRunFixture::idle(std::chrono::seconds duration)
{
    for (auto passed = 0s; passed < duration; passed += 10s) {
        // The last step is shortened, so 25 s moves the clock 10, 10, then 5 seconds.
        clock().advance(std::min(10s, duration - passed));
        settle();
    }
}

std::shared_ptr<HomePageService> PipelineRunFixture::service()
{
    return ref().read(homePageServiceProvider);
}

QCoro::Task<QList<Report>> PipelineRunFixture::poll()
{
    return service()->engine()->poll();
}

SimulatedReport PipelineRunFixture::completeService(const QString &id, int endSecondsAgo)
{
    SimulatedReport report;
    report.id = id;
    // On the service's clock, which a test that sets the station's does not set.
    report.end = clock().trueNow().addSecs(-endSecondsAgo);
    return m_simulator->addReport(report);
}

void PipelineRunFixture::takeOnOwingATry(const QString &id, int failures)
{
    signIn();
    ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
    completeService(id);
    Fault fault;
    fault.status = 500;
    // The next `failures` PDF requests answer 500 in a row.
    fault.count = failures;
    m_simulator->injectFault(SimulatedRoute::Pdf, fault);
    // Left to run: the poll holds the engine and its batch.
    (void)service()->engine()->poll();
    // Waits until the failed first attempt has scheduled its retry.
    QTRY_VERIFY(pendingRetries().contains(id));
}

Report PipelineRunFixture::listed(const QString &id)
{
    for (const Report &report : ref().read(reportListProvider))
        if (report.id() == id)
            return report;
    // An id not in the list yields a default-constructed Report.
    return Report();
}

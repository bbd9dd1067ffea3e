// From poll tick to paper against the service simulator over real HTTP on 127.0.0.1, with a
// print system that keeps what it is sent, over virtual minutes: every report the service
// completed is printed once and in order, through overlapping ticks and windows, a failing tick
// and, at the end, a lost sign-in.
#include "features/home/application/homepage_service.h"
#include "features/home/application/timer_controller.h"
#include "features/home/presentation/pages/homepage_controller.h"
#include "platform/clock/fake_clock.h"
#include "platform/config/dot_env.h"
#include "platform/logging/log_sink.h"
#include "platform/plugins/credential_store_plugin.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/preferences/preferences.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "fake_printing.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

QStringList pdfRequestIds(const ServiceSimulator &simulator)
{
    QStringList ids;
    for (const RecordedRequest &request : simulator.requests()) {
        if (request.route == SimulatedRoute::Pdf)
            ids.append(request.path.section(QLatin1Char('/'), 2, 2));
    }
    return ids;
}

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
    std::shared_ptr<FakeClock> m_clock;
    QList<std::shared_ptr<FakeClock>> m_pastClocks;
    std::shared_ptr<FakePrinting> m_printing;
    std::shared_ptr<FakeConnectivity> m_connectivity;
    std::shared_ptr<FakeCredentialStore> m_credentials;
    std::shared_ptr<FakePreferences> m_preferences;
    std::unique_ptr<ServiceSimulator> m_simulator;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CellContainer> m_container;
    std::unique_ptr<Ref> m_ref;

    // Lets the loopback exchanges in flight finish: until the service has received nothing new
    // for a moment.
    void settle()
    {
        qsizetype before = -1;
        while (before != m_simulator->requests().size()) {
            before = m_simulator->requests().size();
            QTest::qWait(50);
        }
    }

    // Moves virtual time second by second, letting real network exchanges finish in between.
    void run(std::chrono::seconds duration, const std::function<void(int)> &atSecond = {})
    {
        for (int second = 1; second <= duration.count(); ++second) {
            m_clock->advance(1s);
            settle();
            if (atSecond)
                atSecond(second);
        }
    }

    std::shared_ptr<HomePageService> service() { return m_ref->read(homePageServiceProvider); }

    SimulatedReport completeService(const QString &id, int endSecondsAgo = 5)
    {
        SimulatedReport report;
        report.id = id;
        report.end = m_clock->now().addSecs(-endSecondsAgo);
        return m_simulator->addReport(report);
    }

    Report listed(const QString &id)
    {
        for (const Report &report : m_ref->read(reportListProvider))
            if (report.id() == id)
                return report;
        return Report();
    }

private slots:
    void init()
    {
        m_clock = std::make_shared<FakeClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
        setClock(m_clock);
        m_simulator = std::make_unique<ServiceSimulator>();
        QVERIFY(m_simulator->listen());
        m_printing = std::make_shared<FakePrinting>();
        m_connectivity = std::make_shared<FakeConnectivity>();
        m_connectivity->resolve(QStringLiteral("127.0.0.1"));
        m_credentials = std::make_shared<FakeCredentialStore>();
        m_credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
        m_preferences = std::make_shared<FakePreferences>();
        PluginRegistry::instance().clear();
        PluginRegistry::instance().provide<PrintingPlugin>(m_printing);
        PluginRegistry::instance().provide<ConnectivityPlugin>(m_connectivity);
        PluginRegistry::instance().provide<CredentialStorePlugin>(m_credentials);
        PluginRegistry::instance().provide<PreferencesPlugin>(m_preferences);
        Preferences::resetInstance();
        DotEnv::instance().clear();
        DotEnv::instance().loadFromText(QStringLiteral("BASE_URL=") +
                                        m_simulator->baseUrl().toString() +
                                        QStringLiteral("\nDO_PRINTING=true\n"));

        m_dir = std::make_unique<QTemporaryDir>();
        m_container = std::make_unique<CellContainer>();
        m_ref = std::make_unique<Ref>(*m_container);
        LogSinkOptions options;
        options.databasePath = m_dir->filePath(QStringLiteral("logs.sqlite"));
        m_ref->set(logProvider, std::make_shared<LogSink>(options));
        m_ref->set(selectedPrinterUrlProvider, QStringLiteral("ipp://localhost/printers/Test"));
    }

    void cleanup()
    {
        // Let the work under way end (fetches waiting out their delay, prints their pause) before
        // the cells it uses go; no new tick starts. The clock stays for late network events.
        m_ref->read(timerControllerProvider)->stop();
        run(3min);
        m_pastClocks.append(m_clock);
        m_ref.reset();
        m_container.reset();
        m_simulator.reset();
        PluginRegistry::instance().clear();
        Preferences::resetInstance();
        setClock(std::make_shared<RealClock>());
    }

    void everyCompletedServiceIsPrintedOnceInOrder()
    {
        m_ref->read(delayControllerProvider)->setText(QStringLiteral("2"));
        m_ref->read(homePageControllerProvider)->initTimer();
        settle();
        QVERIFY(m_ref->read(serviceStartedProvider));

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
        QVERIFY(!m_ref->read(isPrintingBoolProvider));
        QVERIFY(!m_ref->read(showAnimationProvider));

        // The service no longer accepts the station: the next tick signs it out.
        m_simulator->revokeAllTokens();
        run(61s);
        QVERIFY(latestStatuses(*m_simulator).contains(401));
        QVERIFY(!m_ref->read(serviceStartedProvider));
        QVERIFY(m_ref->read(reportListProvider).isEmpty());
        QVERIFY(!m_ref->read(lastSuccessTimeProvider));
        QVERIFY(!m_credentials->items.contains(QStringLiteral("personal_token")));
        QCOMPARE(m_printing->submitted.size(), completed.size());
    }

    void aTickWithoutNetworkFetchesNothingAndTheNextReachesBack()
    {
        m_ref->read(delayControllerProvider)->setText(QStringLiteral("0"));
        m_ref->read(homePageControllerProvider)->initTimer();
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
        m_ref->read(delayControllerProvider)->setText(QStringLiteral("0"));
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
        QVERIFY(!m_ref->read(isPrintingBoolProvider));
        auto again = service()->printReport(listed("B-3"));
        QVERIFY(m_ref->read(isPrintingBoolProvider));
        QTRY_VERIFY(!m_ref->read(isPrintingBoolProvider));
        QCOMPARE(m_simulator->requests().constLast().status, 404);
        QCOMPARE(listed("B-3").printed(), std::optional<bool>(true));
        QCOMPARE(m_printing->submitted.size(), 2);
    }

    void thePdfIsAskedForWithTheStationsSettings()
    {
        m_ref->read(delayControllerProvider)->setText(QStringLiteral("0"));
        m_ref->read(topMarginControllerProvider)->setText(QStringLiteral("3"));
        m_ref->read(leftMarginControllerProvider)->setText(QStringLiteral("12.5"));
        m_ref->read(scaleControllerProvider)->setText(QStringLiteral("95"));
        m_ref->set(savedReportTypeIndexProvider, 1);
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
        m_ref->read(scaleControllerProvider)->setText(QStringLiteral("8x"));
        completeService(QStringLiteral("Q-2"));
        const auto more = awaitOutcome(service()->fetchReports());
        auto printingMore = service()->printReports(*more.value);
        QTRY_COMPARE(m_printing->submitted.size(), 2);
        QVERIFY(m_simulator->requests().constLast().query.contains("&scale=0.8&"));
    }
};

QTEST_MAIN(PipelineRunTest)
#include "pipeline_run_test.moc"

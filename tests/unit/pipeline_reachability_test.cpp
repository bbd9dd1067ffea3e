/*
 * Drives the reachability helpers against a fake connectivity plugin inside a station fixture. It
 * checks how lists of connection kinds map to being online, and which host each check looks up.
 * The fake records every host lookup and reports a host as resolved only after resolve() is called
 * on it, so each test asserts the unresolved result before the resolved one. Each test starts from
 * a fresh fixture configured with a base URL, and configure() can be called again mid-test to swap
 * the settings.
 */
#include "core/utils/reachability.h"

#include "await_outcome.h"
#include "fake_connectivity.h"
#include "station_fixture.h"

#include <QTest>

using Kinds = QList<ConnectionKind>;

class PipelineReachabilityTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationFixture> m_station;
    std::shared_ptr<FakeConnectivity> m_connectivity;

    // Runs the check to its end and unwraps its value, so every check passed here must finish with
    // a value rather than an error.
    static bool result(QCoro::Task<bool> check) { return *awaitOutcome(std::move(check)).value; }

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        m_connectivity = std::make_shared<FakeConnectivity>();
        m_station->provide<ConnectivityPlugin>(m_connectivity);
        // Only the base URL is set, so the dashboard host is taken from its host part.
        m_station->configure(QStringLiteral("BASE_URL=https://api.fleet.example:8443/v1\n"));
    }
    void cleanup() { m_station.reset(); }

    void connectionKinds_data()
    {
        QTest::addColumn<Kinds>("kinds");
        QTest::addColumn<bool>("online");
        // The rows fix the rules: a VPN alone is not online, a list with None beside Wi-Fi is
        // offline, and an empty list counts as online.
        QTest::newRow("wired") << Kinds{ConnectionKind::Ethernet} << true;
        QTest::newRow("vpn alone") << Kinds{ConnectionKind::Vpn} << false;
        QTest::newRow("vpn and wifi") << Kinds{ConnectionKind::Vpn, ConnectionKind::Wifi} << true;
        QTest::newRow("wifi and none")
            << Kinds{ConnectionKind::Wifi, ConnectionKind::None} << false;
        QTest::newRow("none") << Kinds{ConnectionKind::None} << false;
        QTest::newRow("empty list") << Kinds{} << true;
    }
    void connectionKinds()
    {
        QFETCH(Kinds, kinds);
        QFETCH(bool, online);
        m_connectivity->kinds = kinds;
        QCOMPARE(result(connectivityIsOnline()), online);
    }

    void theDashboardHostIsConfiguredOrTakenFromTheBaseUrl()
    {
        // Nothing is resolved yet, so the check fails but still records one lookup of the base
        // URL's host.
        QVERIFY(!result(hasNetwork()));
        QCOMPARE(m_connectivity->lookups, QStringList{"api.fleet.example"});
        m_connectivity->resolve(QStringLiteral("api.fleet.example"));
        QVERIFY(result(hasNetwork()));

        m_station->configure(
            QStringLiteral("BASE_URL=http://127.0.0.1:1\nDASHBOARD_HOST=dash.example\n"));
        QVERIFY(!result(hasNetwork()));
        QCOMPARE(m_connectivity->lookups.last(), QStringLiteral("dash.example"));
        // An address list whose first entry has no bytes does not count.
        m_connectivity->hosts.insert(QStringLiteral("dash.example"), {QString()});
        QVERIFY(!result(hasNetwork()));
    }

    void checkInternetNeedsBothTheConnectionAndTheTestHost()
    {
        QVERIFY(!result(checkInternet()));
        QCOMPARE(m_connectivity->lookups.last(), connectivityTestHost());
        m_connectivity->resolve(connectivityTestHost());
        QVERIFY(result(checkInternet()));
        // The test host now resolves, so only the connection kind turns the result false.
        m_connectivity->kinds = {ConnectionKind::None};
        const qsizetype lookups = m_connectivity->lookups.size();
        QVERIFY(!result(checkInternet()));
        QCOMPARE(m_connectivity->lookups.size(), lookups + 1); // resolved even when offline

        m_station->configure(QStringLiteral("CONNECTIVITY_TEST_HOST=probe.local\n"));
        QCOMPARE(connectivityTestHost(), QStringLiteral("probe.local"));
    }
};

QTEST_GUILESS_MAIN(PipelineReachabilityTest)
#include "pipeline_reachability_test.moc"

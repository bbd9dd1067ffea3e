// The station's heartbeat for the fleet, from the poll against the service simulator over real
// HTTP to the check-ins the fake ingest endpoint reads with the official SDK's parser, on virtual
// time: "ok" after answered polls at most every 5 minutes, "error" after 3 failed polls or 10
// minutes of a printer that cannot print, each carrying the monitor's schedule; nothing without
// the configuration key or a signed-in user; the endpoint's rate limit for check-ins holds them.
// And the titles of the error events as the service shows them (the endpoint computes them as it
// does): a failed poll names its route and its status or transport failure, without the query; a
// printer that cannot print names its problem, not a namespace. The endpoint also checks that
// every frame lies in one of the event's debug_meta images.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/domain/fetch_health.h"
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/platform/error_reporting/sentry_client.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/utils/sentry_helper.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "fake_printing.h"
#include "sentry_ingest_endpoint.h"
#include "simulator_requests.h"
#include "station_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString expectedSlug = QStringLiteral("tarv-fleet-c001-u-001");
const QDateTime start(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

enum class Failure
{
    answer503,
    refused,
    printerPaused,
};

// A port on 127.0.0.1 that refuses connections.
quint16 refusingPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

QStringList statusesOf(const ReceivedEnvelopes &received)
{
    QStringList statuses;
    for (const QJsonObject &checkIn : received.checkInPayloads())
        statuses << checkIn.value("status").toString();
    return statuses;
}

} // namespace

Q_DECLARE_METATYPE(Failure)

class FleetHeartbeatTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SentryIngestEndpoint> m_ingest;
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<ServiceSimulator> m_simulator;
    std::shared_ptr<FakePrinting> m_printing;

    Ref &ref() { return m_station->ref(); }

    void startStation(const QString &monitorKeyLine, bool signedIn = true)
    {
        m_station->configure(QStringLiteral("BASE_URL=") + m_simulator->baseUrl().toString() +
                             QStringLiteral("\nDO_PRINTING=false\n") + monitorKeyLine);
        SentryOptions options;
        options.dsn = m_ingest->dsn(QStringLiteral("fleetkey"), QStringLiteral("7"));
        options.release = QStringLiteral("1.4.2.17");
        options.environment = QStringLiteral("production");
        SentryClient::instance().start(options);
        SentryClient::instance().configureScope([](SentryScope &scope) { scope.setUser({}); });
        if (signedIn)
            SentryHelper::instance()->loadUser(
                {{QStringLiteral("id"), QStringLiteral("C001")},
                 {QStringLiteral("username"), QStringLiteral("U.001")}});
    }

    // One poll each minute, the first now: `before(minute)` sets up what that poll meets. The
    // clock moves on once what the last poll sent has been answered (in a few milliseconds), as
    // the time limit of a send runs on it.
    void pollEveryMinute(int polls, const std::function<void(int minute)> &before = {})
    {
        for (int minute = 0; minute < polls; ++minute) {
            if (minute > 0) {
                QTRY_COMPARE(SentryClient::instance().pendingEventCount(), 0);
                m_station->clock().advance(60s);
            }
            if (before)
                before(minute);
            const auto polled =
                awaitOutcome(ref().read(homePageServiceProvider)->engine()->fetch());
            QVERIFY2(!polled.failed(), qPrintable(polled.error.value_or(QString())));
        }
    }

    // What the endpoint holds once everything sent has been answered (or after 10 s).
    ReceivedEnvelopes received()
    {
        (void)QTest::qWaitFor([] { return SentryClient::instance().pendingEventCount() == 0; },
                              10000);
        return m_ingest->received();
    }

    void failNextPoll()
    {
        Fault failure;
        failure.status = 500;
        m_simulator->injectFault(SimulatedRoute::Latest, failure);
    }

private slots:
    void initTestCase()
    {
        m_ingest = std::make_unique<SentryIngestEndpoint>();
        QVERIFY2(m_ingest->problem().isEmpty(), qPrintable(m_ingest->problem()));
    }

    void cleanupTestCase() { m_ingest.reset(); }

    void init()
    {
        QVERIFY(m_ingest->control(QStringLiteral("reset")));
        m_station = std::make_unique<StationFixture>(std::make_shared<FakeClock>(start));
        m_simulator = std::make_unique<ServiceSimulator>();
        QVERIFY(m_simulator->listen());
        serveOnVirtualTime(*m_simulator);
        auto credentials = std::make_shared<FakeCredentialStore>();
        credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
        m_printing = std::make_shared<FakePrinting>();
        m_station->provide<CredentialStorePlugin>(credentials);
        m_station->provide<PreferencesPlugin>(std::make_shared<FakePreferences>());
        m_station->provide<PrintingPlugin>(m_printing);
        m_station->keepStationFilesIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
    }

    void cleanup()
    {
        ref().read(printerMonitorProvider)->stop();
        m_station->clock().advance(1h); // every wait under way ends before its cells go
        QTest::qWait(50);
        SentryClient::instance().start({}); // the process's client is off again
        m_station.reset();
        m_simulator.reset();
    }

    void okAfterPollsAtMostEveryFiveMinutes()
    {
        startStation(QStringLiteral("SENTRY_MONITOR_SLUG=TARV fleet\n"));
        pollEveryMinute(11);

        // Minutes 0, 5 and 10.
        const ReceivedEnvelopes got = received();
        QCOMPARE(got.rejected, QJsonArray());
        QCOMPARE(statusesOf(got), (QStringList{"ok", "ok", "ok"}));
        for (const QJsonObject &checkIn : got.checkInPayloads()) {
            QCOMPARE(checkIn.value("monitor_slug").toString(), expectedSlug);
            QCOMPARE(checkIn.value("release").toString(), QStringLiteral("1.4.2.17"));
            QCOMPARE(checkIn.value("environment").toString(), QStringLiteral("production"));
            const QJsonObject config = checkIn.value("monitor_config").toObject();
            QCOMPARE(config.value("schedule").toObject(),
                     (QJsonObject{{"type", "interval"}, {"value", 5}, {"unit", "minute"}}));
            QVERIFY(config.value("checkin_margin").toInt() > 0);
        }
        const QStringList ids{got.checkInPayloads()[0].value("check_in_id").toString(),
                              got.checkInPayloads()[1].value("check_in_id").toString()};
        QVERIFY(ids[0] != ids[1]);
        // The names the ids stand for stay at home.
        const QByteArray sent = QJsonDocument(got.checkIns).toJson();
        QVERIFY(!sent.contains("U.001"));
    }

    void errorAfterThreeFailedPolls()
    {
        startStation(QStringLiteral("SENTRY_MONITOR_SLUG=TARV fleet\n"));
        // Minute 0 answered, 1 to 3 failed, 4 on answered again.
        pollEveryMinute(7, [this](int minute) {
            if (minute >= 1 && minute <= 3)
                failNextPoll();
        });

        // Two failures say nothing yet; the third is an error at once; the answered polls after
        // it are ok again once 5 minutes have passed since the last ok (minute 5).
        const ReceivedEnvelopes got = received();
        QCOMPARE(got.rejected, QJsonArray());
        QCOMPARE(statusesOf(got), (QStringList{"ok", "error", "ok"}));
        QCOMPARE(got.events.size(), 1); // one report for the stretch of failed polls
    }

    void errorAfterTenMinutesOfAPrinterThatCannotPrint()
    {
        startStation(QStringLiteral("SENTRY_MONITOR_SLUG=TARV fleet\n"));
        ref().set(selectedPrinterUrlProvider, QStringLiteral("ipp://localhost/printers/Test"));
        m_printing->printer = queueStatus(PrinterQueueState::Stopped, "paused", "Paused");
        ref().read(printerMonitorProvider)->start();
        QTRY_VERIFY(!ref().read(printerStateProvider).canPrint());

        // Paused from minute 0 to 11; printing again from minute 12.
        pollEveryMinute(13, [this](int minute) {
            if (minute == 12) {
                m_printing->printer = queueStatus(PrinterQueueState::Idle);
                awaitOutcome(ref().read(printerMonitorProvider)->refresh());
            }
        });

        // Still ok at minute 5; an error at minute 10; ok again at minute 12, once it prints.
        const ReceivedEnvelopes got = received();
        QCOMPARE(got.rejected, QJsonArray());
        QCOMPARE(statusesOf(got), (QStringList{"ok", "ok", "error", "ok"}));
    }

    void nothingWithoutTheKeyOrAUser_data()
    {
        QTest::addColumn<QString>("keyLine");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("key absent") << QString() << true;
        QTest::newRow("key empty") << QStringLiteral("SENTRY_MONITOR_SLUG=\n") << true;
        QTest::newRow("key blank") << QStringLiteral("SENTRY_MONITOR_SLUG=\"  \"\n") << true;
        QTest::newRow("nobody signed in")
            << QStringLiteral("SENTRY_MONITOR_SLUG=TARV fleet\n") << false;
    }

    void nothingWithoutTheKeyOrAUser()
    {
        QFETCH(QString, keyLine);
        QFETCH(bool, signedIn);
        startStation(keyLine, signedIn);
        pollEveryMinute(6, [this](int minute) {
            if (minute >= 2 && minute <= 4)
                failNextPoll();
        });

        const ReceivedEnvelopes got = received();
        QCOMPARE(got.rejected, QJsonArray());
        QCOMPARE(got.events.size(), 1);
        QCOMPARE(got.checkIns, QJsonArray());
    }

    void rateLimitedCheckInsWaitForItsEnd()
    {
        startStation(QStringLiteral("SENTRY_MONITOR_SLUG=TARV fleet\n"));
        // The first check-in is refused with a limit on check-ins only, for 7 minutes.
        QVERIFY(m_ingest->control(
            QStringLiteral("respond"),
            {{"status", 429},
             {"count", 1},
             {"headers", QJsonObject{{"X-Sentry-Rate-Limits", "420:monitor:key"}}}}));
        // Error reports still go out meanwhile; the check-ins of minutes 3 to 6 are dropped, and
        // the one of minute 7 goes out, with the schedule the refused one carried.
        pollEveryMinute(8, [this](int minute) {
            if (minute >= 1 && minute <= 3)
                failNextPoll();
        });
        const ReceivedEnvelopes got = received();
        QCOMPARE(got.rejected, QJsonArray());
        QCOMPARE(got.events.size(), 1);
        QCOMPARE(statusesOf(got), (QStringList{"ok", "ok"}));
        QCOMPARE(got.checkIns[0].toObject().value("status").toInt(), 429);
        QCOMPARE(got.checkIns[1]
                     .toObject()
                     .value("envelope_header")
                     .toObject()
                     .value("sent_at")
                     .toString(),
                 start.addSecs(7 * 60).toString(Qt::ISODateWithMs));
        QVERIFY(got.checkInPayloads()[1].contains("monitor_config"));
    }

    void eventTitleNamesTheFailure_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("title"); // a pattern of the whole title

        QTest::newRow("answer 503")
            << Failure::answer503
            << QStringLiteral("RequestFailedError: GET /auth/latest-services answered HTTP 503");
        QTest::newRow("connection refused")
            << Failure::refused
            << QStringLiteral(R"(HttpTransportError: GET http://127\.0\.0\.1:\d+/auth/)"
                              R"(latest-services: Connection refused)");
        QTest::newRow("printer paused")
            << Failure::printerPaused
            << QStringLiteral(R"(StationHealthProblem: Printer \S.* cannot print for 10 min: .+)");
    }

    void eventTitleNamesTheFailure()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, title);
        startStation({});
        if (failure == Failure::refused)
            m_station->configure(QStringLiteral("BASE_URL=http://127.0.0.1:%1\nDO_PRINTING=false\n")
                                     .arg(refusingPort()));
        if (failure == Failure::printerPaused) {
            ref().set(selectedPrinterUrlProvider, QStringLiteral("ipp://localhost/printers/Test"));
            m_printing->printer = queueStatus(PrinterQueueState::Stopped, "paused", "Paused");
            ref().read(printerMonitorProvider)->start();
            QTRY_VERIFY(!ref().read(printerStateProvider).canPrint());
            for (int halfMinute = 0; halfMinute < 21; ++halfMinute) {
                m_station->clock().advance(30s);
                awaitOutcome(ref().read(printerMonitorProvider)->refresh());
            }
        } else {
            if (failure == Failure::answer503) {
                Fault fault;
                fault.status = 503;
                fault.count = FetchHealth::noticeThreshold;
                m_simulator->injectFault(SimulatedRoute::Latest, fault);
            }
            // The health tells of failing polls once they are enough to count.
            pollEveryMinute(FetchHealth::noticeThreshold);
        }

        const ReceivedEnvelopes got = received();
        QCOMPARE(got.rejected, QJsonArray());
        QCOMPARE(got.events.size(), 1);
        const QJsonObject entry = got.events[0].toObject();
        const QString shown = entry.value("title").toString();
        QVERIFY2(
            QRegularExpression(QRegularExpression::anchoredPattern(title)).match(shown).hasMatch(),
            qPrintable(shown));
        // The poll's moment travels in its query: no event carries it.
        const QByteArray event = QJsonDocument(entry.value("event").toObject()).toJson();
        QVERIFY2(!event.contains("datetime="), event.constData());
        QVERIFY(!entry.value("event").toObject().value("debug_meta").toObject().isEmpty());
    }
};

QTEST_GUILESS_MAIN(FleetHeartbeatTest)
#include "fleet_heartbeat_test.moc"

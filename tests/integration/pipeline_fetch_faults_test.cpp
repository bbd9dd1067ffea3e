// What a failed or partly unreadable fetch does to the station, against the service simulator
// over real HTTP: only the server's 401 signs it out, a bad entry costs only itself, and failures
// in a row are counted for the home screen's notice.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/domain/fetch_health.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/error_reporting/sentry_client.h"
#include "core/platform/logging/log_sink.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "simulator_requests.h"
#include "station_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The credential store key under which init stores the simulator's token; the 401 test checks
// afterwards that this key was neither removed nor left empty.
const QString tokenKey = QStringLiteral("personal_token");
// A personal-looking name placed in every good entry and used as the bad value of the "not an
// object" row, so the log checks can prove a skipped entry's content is never echoed.
const QString driver = QStringLiteral("山田 太郎");

// Builds an entry the service accepts. Only the id varies between calls, so a copy with one field
// changed carries exactly one fault, and each row's expected text comes from that one change.
QJsonObject goodEntry(const QString &id)
{
    return QJsonObject{{"url", QString("http://127.0.0.1:1/reports/" + id + "/pdf")},
                       {"start", "2024-05-01 09:00:00"},
                       {"end", "2024-05-01 09:59:50"},
                       {"duration", 59},
                       {"driver_name", driver},
                       {"car_number", "品川 300 あ 12-34"},
                       {"id", id}};
}

// A port on 127.0.0.1 that refuses connections; 0 when `wanted` is taken.
quint16 refusingPort(quint16 wanted = 0)
{
    // Listening on `wanted` (0 lets the system choose) reserves a port that is free now; closing
    // at once leaves nothing listening there, so a request to it is refused.
    QTcpServer probe;
    // A taken `wanted` gives 0, which the 401 test reads as a row it has to skip.
    if (!probe.listen(QHostAddress::LocalHost, wanted))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// Each test gets a fresh station whose fake clock starts at 10:00 on 2024-05-01, a simulator over
// real HTTP, and fake credential and preference stores. The test keeps its own handles to these
// stores so it can inspect what a sign-out did to them.
class PipelineFetchFaultsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<ServiceSimulator> m_simulator;
    // Shared with the station through provide, so reads made here see the station's removals and
    // its recorded operations.
    std::shared_ptr<FakeCredentialStore> m_credentials;
    std::shared_ptr<FakePreferences> m_preferences;
    // Error reports go to an endpoint that never answers, so they stay countable as pending.
    QTcpServer m_ingest;

    Ref &ref() { return m_station->ref(); }
    FakeClock &clock() { return m_station->clock(); }

    // Each call passes the whole configuration text, so printing is turned off again whenever the
    // base URL changes.
    void useBaseUrl(const QString &baseUrl)
    {
        m_station->configure("BASE_URL=" + baseUrl + "\nDO_PRINTING=false\n");
    }

    // Waits for the engine's fetch to end and hands back its outcome. In these tests the outcome
    // stays unfailed even when the server fails; the failure shows up in fetchHealthProvider
    // instead.
    Outcome<QList<Report>> fetchThroughService()
    {
        return awaitOutcome(ref().read(homePageServiceProvider)->engine()->fetch());
    }

    // Makes the Latest route answer with this status and JSON body. The tests call it before each
    // fetch that should see the body.
    void serveOnce(const QByteArray &body, int status = 200)
    {
        Fault fault;
        fault.status = status;
        fault.body = body;
        fault.contentType = "application/json";
        m_simulator->injectFault(SimulatedRoute::Latest, fault);
    }

    // Error-level log records whose text contains "was skipped", that is, one record per entry
    // left out of an answer. The call waits synchronously for the log query to finish.
    QList<LogRecord> skippedEntryRecords()
    {
        LogQuery query;
        query.level = LogLevel::Error;
        query.text = QStringLiteral("was skipped");
        return QCoro::waitFor(ref().read(logProvider)->records(query));
    }

    // m_ingest accepts no request and never answers, so every event the client sends stays
    // pending. The difference between two readings is therefore the number of errors reported in
    // between.
    int reportedErrors() const { return SentryClient::instance().pendingEventCount(); }

private slots:
    // Listens on any free loopback port for the whole run; each init points the error client at
    // this port.
    void initTestCase() { QVERIFY(m_ingest.listen(QHostAddress::LocalHost)); }

    void init()
    {
        m_station = std::make_unique<StationFixture>(
            std::make_shared<FakeClock>(QDateTime(QDate(2024, 5, 1), QTime(10, 0))));
        SentryOptions options;
        // The DSN sends reports to m_ingest, which keeps them pending so reportedErrors can count
        // them.
        options.dsn = "http://key@127.0.0.1:" + QString::number(m_ingest.serverPort()) + "/1";
        SentryClient::instance().start(options);
        m_simulator = std::make_unique<ServiceSimulator>();
        QVERIFY(m_simulator->listen());
        serveOnVirtualTime(*m_simulator);
        m_credentials = std::make_shared<FakeCredentialStore>();
        // A token the simulator issued, so requests are authorized until revokeAllTokens is
        // called.
        m_credentials->items.insert(tokenKey, m_simulator->issueToken());
        m_preferences = std::make_shared<FakePreferences>();
        // A signed-in state plus an unrelated printer margin: a real 401 must clear all of them,
        // while any other failure must leave the margin at "12".
        m_preferences->stored.insert("is_authenticated", true);
        m_preferences->stored.insert("user_info_list", QStringList{"acme", "operator"});
        m_preferences->stored.insert("printer_margin_top_key", "12");
        m_station->provide<CredentialStorePlugin>(m_credentials);
        m_station->provide<PreferencesPlugin>(m_preferences);
        useBaseUrl(m_simulator->baseUrl().toString());
        m_station->keepStationFilesIn();
        // A delay of 0 lets each fetch end without waiting on the clock.
        ref().read(delayControllerProvider)->setText("0");
        // Set so that the 401 test can see a sign-out switch it back to false.
        ref().set(serviceStartedProvider, true);
    }

    void cleanup()
    {
        clock().advance(1h); // every wait under way ends before its cells go
        QTest::qWait(50);
        m_station.reset();
        m_simulator.reset();
        // Empty options detach the client from this test's ingest port before the next init points
        // it there again.
        SentryClient::instance().start(SentryOptions());
    }

    // "401" in a failure's text (the address of a refused request carries the datetime and the
    // port) is no lost sign-in; only the server's 401 answer is.
    void onlyTheServers401SignsTheStationOut_data()
    {
        // Each row makes "401" appear in a different place: the request's datetime, its port, or
        // the server's answer.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<quint16>("port"); // 0: the simulator, whose tokens are revoked
        QTest::addColumn<bool>("signedOut");
        const QTime at401 = QTime(10, 0, 0, 401);
        // At 10:00:00.401 the window start sent in the refused request's address ends in ".401".
        QTest::newRow("refused, datetime .401") << at401 << refusingPort() << false;
        // Port 4010 puts "401" into the address itself; the row is skipped when that port is
        // taken.
        QTest::newRow("refused, port 4010") << QTime(10, 0) << refusingPort(4010) << false;
        QTest::newRow("401 answer") << QTime(10, 0) << quint16(0) << true;
    }

    void onlyTheServers401SignsTheStationOut()
    {
        QFETCH(QTime, time);
        QFETCH(quint16, port);
        QFETCH(bool, signedOut);
        // Port 0 in a row that expects no sign-out means refusingPort(4010) found the port in use.
        if (!signedOut && port == 0)
            QSKIP("The port this case needs is in use on this machine");
        clock().setNow(QDateTime(QDate(2024, 5, 1), time));
        // The simulator now answers 401 to the station's token.
        if (signedOut)
            m_simulator->revokeAllTokens();
        else
            useBaseUrl("http://127.0.0.1:" + QString::number(port));

        // In every row the poll itself ends without failing and adds no report; only what happens
        // to the stores tells the rows apart.
        QVERIFY(!awaitOutcome(ref().read(homePageControllerProvider)->poll()).failed());
        QVERIFY(ref().read(reportListProvider).isEmpty());

        if (signedOut) {
            // QTRY waits, because the sign-out can finish after the poll has already returned.
            QTRY_VERIFY(m_credentials->items.isEmpty());
            QTRY_VERIFY(m_preferences->stored.isEmpty());
            QCOMPARE(ref().read(serviceStartedProvider), false);
            return;
        }
        // The failure did carry "401", and it changed nothing of the sign-in.
        const FetchHealth health = ref().read(fetchHealthProvider);
        // The refused request is counted as one failure, and its text does contain "401".
        QCOMPARE(health.consecutiveFailures, 1);
        QVERIFY2(health.lastFailure.contains("401"), qPrintable(health.lastFailure));
        QVERIFY(!m_credentials->operations.contains(QString("remove " + tokenKey)));
        QVERIFY(m_credentials->items.contains(tokenKey));
        QVERIFY(!m_preferences->operations.contains("clear"));
        QCOMPARE(m_preferences->stored.value("printer_margin_top_key"), QVariant("12"));
        QCOMPARE(ref().read(serviceStartedProvider), true);
    }

    // Each row spoils one entry. shownId is the id the log line names: the id whose type is wrong
    // is still shown, as "7", while values that are no object have no id to show.
    void aBadEntryIsLeftOutAndTheRestOfTheAnswerCounts_data()
    {
        QTest::addColumn<QJsonValue>("bad");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("shownId"); // empty: none
        QJsonObject numberId = goodEntry("x");
        numberId["id"] = 7;
        QJsonObject noDuration = goodEntry("B-9");
        noDuration.remove("duration");
        QJsonObject textDuration = goodEntry("B-8");
        textDuration["duration"] = "59";
        QTest::newRow("id as a number")
            << QJsonValue(numberId) << R"(Report field "id" is not a text)"
            << "7";
        QTest::newRow("missing duration")
            << QJsonValue(noDuration) << R"(Report field "duration" is not a whole number)"
            << "B-9";
        QTest::newRow("duration as text")
            << QJsonValue(textDuration) << R"(Report field "duration" is not a whole number)"
            << "B-8";
        // A bare string, the driver's name, so this row also proves the record does not echo the
        // value.
        QTest::newRow("not an object")
            << QJsonValue(driver) << "the entry is not an object" << QString();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "the entry is not an object"
                              << QString();
    }

    void aBadEntryIsLeftOutAndTheRestOfTheAnswerCounts()
    {
        QFETCH(QJsonValue, bad);
        QFETCH(QString, fault);
        QFETCH(QString, shownId);
        // Ids of their own: what one case admitted is not new to the next.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString firstId = "G-1 " + tag, secondId = "G-2 " + tag;
        // The bad entry sits between two good ones, which gives the position "Entry 2 of 3" in the
        // expected record.
        const QByteArray answer =
            QJsonDocument(QJsonArray{goodEntry(firstId), bad, goodEntry(secondId)}).toJson();
        // Taken before the fetch; this test checks reported errors only relative to this count.
        const int reportsBefore = reportedErrors();
        serveOnce(answer);
        const auto first = fetchThroughService();
        QVERIFY(!first.failed());
        // Both good entries are kept, in the order of the answer; the bad one costs only itself.
        QCOMPARE(first.value->size(), 2);
        QCOMPARE(first.value->at(0).id(), std::optional(firstId));
        QCOMPARE(first.value->at(1).id(), std::optional(secondId));
        // The window moved: the answer arrived.
        QCOMPARE(ref().read(lastSuccessTimeProvider),
                 std::optional(QDateTime(QDate(2024, 5, 1), QTime(9, 58, 30))));
        // A skipped entry is no fetch failure: the health stays at its empty value.
        QCOMPARE(ref().read(fetchHealthProvider), FetchHealth{});

        // One error record naming the place and the fault, nothing of the entry's content.
        const QString expected =
            "Entry 2 of 3 of the latest services was skipped" +
            (shownId.isEmpty() ? QString() : QString(" (id " + shownId + ")")) + ": " + fault;
        QList<LogRecord> records;
        // QTRY polls until the record arrives, and the assignment keeps the list for the checks
        // below.
        QTRY_COMPARE((records = skippedEntryRecords()).size(), 1);
        QCOMPARE(records.first().message, expected);
        QVERIFY(!records.first().message.contains(driver));
        // Exactly one error report goes out for the skipped entry.
        QCOMPARE(reportedErrors(), reportsBefore + 1);

        // The same entry in the next answer: recorded again, reported no more. (The clock stays:
        // the report on its way would give up at the next 30 s.)
        serveOnce(answer);
        const auto second = fetchThroughService();
        QVERIFY(!second.failed());
        // Logged a second time, but the pending count stays the same, so the same entry is
        // reported only once.
        QTRY_COMPARE(skippedEntryRecords().size(), 2);
        QCOMPARE(reportedErrors(), reportsBefore + 1);
    }

    // Failures in a row are counted with what the last one ran into; an answer starts afresh.
    void failuresInARowAreCountedUntilAnAnswerArrives()
    {
        // A 500 answer is counted rather than thrown: the fetch ends unfailed and the health holds
        // count 1 and the status text.
        serveOnce("{}", 500);
        QVERIFY(!fetchThroughService().failed());
        QCOMPARE(ref().read(fetchHealthProvider),
                 (FetchHealth{1, "the server answered with HTTP status 500"}));

        clock().advance(60s);
        // A JSON object where a list is expected counts as a second failure in a row, and its own
        // text replaces the first.
        serveOnce(R"({"id": "R-1", "duration": 1})");
        QVERIFY(!fetchThroughService().failed());
        QCOMPARE(ref().read(fetchHealthProvider),
                 (FetchHealth{2, "Answer is not a list of reports"}));

        clock().advance(60s);
        // Now reading the token fails before any request is sent; this still counts, bringing the
        // run to 3, and at 3 the home screen's notice is shown.
        m_credentials->failReads = true;
        QVERIFY(!fetchThroughService().failed());
        const FetchHealth third = ref().read(fetchHealthProvider);
        QCOMPARE(third.consecutiveFailures, 3);
        QVERIFY(third.showsNotice());
        QVERIFY2(third.lastFailure.contains("could not read: it is locked"),
                 qPrintable(third.lastFailure));
        // No answer has arrived in this test yet, so no success time has ever been set.
        QVERIFY(!ref().read(lastSuccessTimeProvider));

        clock().advance(60s);
        m_credentials->failReads = false;
        QVERIFY(!fetchThroughService().failed());
        // One good answer resets the count and the text to empty and sets the success time.
        QCOMPARE(ref().read(fetchHealthProvider), FetchHealth{});
        QVERIFY(ref().read(lastSuccessTimeProvider));
    }
};

QTEST_MAIN(PipelineFetchFaultsTest)
#include "pipeline_fetch_faults_test.moc"

// The error-reporting client against the fake ingest endpoint, which parses every envelope with
// the official SDK's parser and checks its framing. The endpoint comes from TARV_TEST_SENTRY_URL,
// or this test starts one with scripts/services/sentry-ingest and stops it at the end.

#include "core/platform/error_reporting/sentry_client.h"
#include "core/utils/sentry_helper.h"
#include "error_reporting_registration.h"

#include "sentry_ingest_endpoint.h"
#include "station_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Exercises the error-reporting client against a fake ingest endpoint that records every envelope
// it receives and can be steered through control routes such as reset, hold, respond and release.
// Each test starts a client with options pointing at the endpoint's DSN, which is built from the
// project id and public key declared here. The test captures events, waits for the endpoint to
// report them and compares event ids, fields and rejections. The station fixture supplies a
// FakeClock at a fixed time, so send time limits and rate-limit windows pass only when a test
// calls advance. init resets the endpoint before each test so counts start at zero.
const QString projectId = QStringLiteral("42");
const QString publicKey = QStringLiteral("publickey0123");

} // namespace

class SentryClientTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void reportCarriesUserBreadcrumbsAndTrace();
    void disabledClientSendsNothing_data();
    void disabledClientSendsNothing();
    void slowEndpointNeverHoldsTheCaller();
    void refusedEventDoesNotStopTheNext();
    void rateLimitDropsEventsUntilItEnds_data();
    void rateLimitDropsEventsUntilItEnds();

private:
    QString dsn() const { return m_ingest->dsn(publicKey, projectId); }
    SentryOptions options() const;
    ReceivedEnvelopes received() { return m_ingest->received(); }
    // Returns what the endpoint has received once count envelopes have arrived.
    ReceivedEnvelopes waitForEvents(int count) { return m_ingest->waitForEnvelopes(count); }
    void control(const QString &route, const QJsonObject &body = {})
    {
        // control reports false when the endpoint did not take the command; the route name becomes
        // the failure message.
        QVERIFY2(m_ingest->control(route, body), qPrintable(route));
    }

    std::unique_ptr<SentryIngestEndpoint> m_ingest;
    // Optional because the fixture is built in initTestCase, once the clock is created.
    std::optional<StationFixture> m_station;
};

SentryOptions SentryClientTest::options() const
{
    SentryOptions options;
    options.dsn = dsn();
    options.release = QStringLiteral("1.4.2.17");
    // A sample rate of 1.0 leaves no tracing decision to chance.
    options.tracesSampleRate = 1.0;
    return options;
}

void SentryClientTest::initTestCase()
{
    m_ingest = std::make_unique<SentryIngestEndpoint>();
    // A non-empty problem means the endpoint could not be reached or started, and no test can run.
    QVERIFY2(m_ingest->problem().isEmpty(), qPrintable(m_ingest->problem()));

    m_station.emplace(
        std::make_shared<FakeClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC)));
    m_station->registerPlugin(QStringLiteral("error_reporting"), registerErrorReportingPlugin);
}

void SentryClientTest::cleanupTestCase()
{
    m_ingest.reset();
}

void SentryClientTest::init()
{
    // Clears recorded envelopes and any pending hold or response rule, so each test counts only
    // its own events.
    control(QStringLiteral("reset"));
}

void SentryClientTest::reportCarriesUserBreadcrumbsAndTrace()
{
    bool applicationRan = false;
    // init fills the options through the first callback, then runs the application body given as
    // the second.
    SentryClient::init(
        [this](SentryOptions &options) {
            options = this->options();
            options.environment = QStringLiteral("staging");
        },
        [&applicationRan] { applicationRan = true; });
    QVERIFY(applicationRan);

    const auto sentry = SentryHelper::instance();
    sentry->loadUser({{QStringLiteral("id"), QStringLiteral("C001")},
                      {QStringLiteral("username"), QStringLiteral("U001")}});
    QCoro::waitFor(sentry->addBreadrumb(QStringLiteral("Fetching reports from server")));
    QCoro::waitFor(sentry->addBreadrumb(QStringLiteral("Getting PDF from server")));

    std::optional<QString> eventId;
    try {
        // The message carries a bearer token; the check on the exception value below requires that
        // it does not reach the endpoint.
        throw std::runtime_error("download failed; Authorization: Bearer t0ken.abc");
    } catch (...) {
        eventId =
            QCoro::waitFor(sentry->sendError(std::current_exception(), StackTrace::current()));
    }
    QVERIFY(eventId);
    // An event id is 32 lowercase hex digits.
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(*eventId).hasMatch());

    const ReceivedEnvelopes got = waitForEvents(1);
    // The endpoint lists envelopes whose framing failed its checks under rejected; an empty list
    // means all parsed.
    QCOMPARE(got.rejected, QJsonArray());
    QCOMPARE(got.events.size(), 1);
    const QJsonObject entry = got.events[0].toObject();
    const QJsonObject event = entry.value("event").toObject();
    QCOMPARE(event.value("event_id").toString(), *eventId);
    QCOMPARE(entry.value("auth").toObject().value("sentry_key").toString(), publicKey);
    QCOMPARE(entry.value("project").toString(), projectId);
    QCOMPARE(entry.value("envelope_header").toObject().value("dsn").toString(), dsn());
    QCOMPARE(event.value("release").toString(), QStringLiteral("1.4.2.17"));
    QCOMPARE(event.value("environment").toString(), QStringLiteral("staging"));
    QCOMPARE(event.value("user").toObject().value("id").toString(), QStringLiteral("C001"));
    QCOMPARE(event.value("user").toObject().value("username").toString(), QStringLiteral("U001"));

    const QJsonArray crumbs = event.value("breadcrumbs").toObject().value("values").toArray();
    QCOMPARE(crumbs.size(), 2);
    QCOMPARE(crumbs[0].toObject().value("message").toString(),
             QStringLiteral("Fetching reports from server"));
    QCOMPARE(crumbs[1].toObject().value("message").toString(),
             QStringLiteral("Getting PDF from server"));
    QCOMPARE(crumbs[1].toObject().value("level").toString(), QStringLiteral("info"));
    // The fake clock never moved, so the breadcrumb timestamp must equal its current time in UTC
    // with milliseconds.
    QCOMPARE(crumbs[1].toObject().value("timestamp").toString(),
             m_station->clock().now().toUTC().toString(Qt::ISODateWithMs));

    const QJsonObject exception =
        event.value("exception").toObject().value("values").toArray()[0].toObject();
    QCOMPARE(exception.value("type").toString(), QStringLiteral("std::runtime_error"));
    QVERIFY2(!exception.value("value").toString().contains("t0ken"),
             qPrintable(exception.value("value").toString()));

    // Oldest first: main() comes before this test function, which is the innermost frame.
    const QJsonArray frames = exception.value("stacktrace").toObject().value("frames").toArray();
    QVERIFY(frames.size() >= 3);
    // The last frame named main is kept; -1 means none was found.
    qsizetype mainFrame = -1;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].toObject().value("function").toString() == QLatin1String("main"))
            mainFrame = i;
    }
    const QJsonObject innermost = frames.last().toObject();
    QVERIFY2(
        innermost.value("function").toString().contains("reportCarriesUserBreadcrumbsAndTrace"),
        qPrintable(QJsonDocument(innermost).toJson()));
    QVERIFY(innermost.value("filename").toString().endsWith("sentry_client_test.cpp"));
    QVERIFY(innermost.value("lineno").toInt() > 0);
    // main must be present and not the innermost frame, which belongs to this test function.
    QVERIFY(mainFrame >= 0 && mainFrame < frames.size() - 1);

    const QJsonObject contexts = event.value("contexts").toObject();
    QVERIFY(!contexts.value("os").toObject().value("name").toString().isEmpty());
    QVERIFY(!contexts.value("device").toObject().value("arch").toString().isEmpty());
    QCOMPARE(contexts.value("app").toObject().value("app_version").toString(),
             QStringLiteral("1.4.2.17"));

    // Starting with empty options leaves the client without a DSN, which
    // disabledClientSendsNothing shows turns it off.
    SentryClient::instance().start({}); // leave the process's client switched off
}

void SentryClientTest::disabledClientSendsNothing_data()
{
    QTest::addColumn<QString>("dsn");
    QTest::newRow("empty") << QString();
    QTest::newRow("not a DSN") << QStringLiteral("production");
    // Removing "publickey0123@" from a valid DSN leaves an address without a key.
    QTest::newRow("no key") << QString(dsn()).remove(publicKey + u'@');
}

void SentryClientTest::disabledClientSendsNothing()
{
    QFETCH(QString, dsn);
    SentryClient disabled;
    SentryOptions settings = options();
    settings.dsn = dsn;
    disabled.start(settings);
    // The helper wraps this local client, not the process-wide one.
    SentryHelper sentry(disabled);

    QVERIFY(!disabled.isEnabled());
    sentry.loadUser({{QStringLiteral("id"), QStringLiteral("C001")}});
    QCoro::waitFor(sentry.addBreadrumb(QStringLiteral("Fetching reports from server")));
    // A disabled client yields no event id.
    QVERIFY(!QCoro::waitFor(
        sentry.sendError(std::make_exception_ptr(std::runtime_error("x")), StackTrace::current())));
    QVERIFY(!disabled.captureMessage(QStringLiteral("x"), {}));

    // A marker from a working client arrives alone: nothing else was sent.
    SentryClient working;
    working.start(options());
    const auto marker = working.captureMessage(QStringLiteral("marker"), StackTrace::current());
    // The endpoint was reset in init, so exactly one event with the marker's id proves the
    // disabled client sent nothing.
    const ReceivedEnvelopes got = waitForEvents(1);
    QCOMPARE(got.rejected, QJsonArray());
    QCOMPARE(got.eventIds(), QStringList{*marker});
}

void SentryClientTest::slowEndpointNeverHoldsTheCaller()
{
    SentryClient client;
    SentryOptions settings = options();
    // At most three events wait in the queue, and a request times out after 30 seconds of
    // app-clock time.
    settings.maxQueuedEvents = 3;
    settings.sendTimeout = 30s;
    client.start(settings);
    // The endpoint keeps the next request unanswered.
    control(QStringLiteral("hold"), {{"count", 1}});

    const auto capture = [&client](const char *what) {
        // The optional id is dereferenced unchecked, since this client is enabled.
        return *client.captureError(std::make_exception_ptr(std::runtime_error(what)),
                                    StackTrace::current());
    };
    const QString first = capture("first");
    // The endpoint has the first event and keeps it unanswered; the capture had already returned.
    QTRY_COMPARE_WITH_TIMEOUT(received().events.size(), 1, 10000);
    QCOMPARE(received().events[0].toObject().value("held").toBool(), true);

    // Five more while it waits: the queue keeps the newest three.
    QStringList later;
    for (const char *what : {"second", "third", "fourth", "fifth", "sixth"})
        later << capture(what);
    // Four pending: the held first event still in flight plus the newest three queued, fourth,
    // fifth and sixth; second and third were dropped.
    QCOMPARE(client.pendingEventCount(), 4);

    // The time limit of the first request runs on the app clock; then the rest go in order.
    m_station->clock().advance(30s);
    const ReceivedEnvelopes got = waitForEvents(4);
    QCOMPARE(got.rejected, QJsonArray());
    QCOMPARE(got.eventIds(), (QStringList{first, later[2], later[3], later[4]}));
    QTRY_COMPARE(client.pendingEventCount(), 0);
    // Lets the endpoint answer the held request so it does not hang on into the next test.
    control(QStringLiteral("release"));
}

void SentryClientTest::refusedEventDoesNotStopTheNext()
{
    SentryClient client;
    client.start(options());
    // Only the next request gets status 500; later ones get the default answer.
    control(QStringLiteral("respond"), {{"status", 500}, {"count", 1}});

    const auto first = client.captureMessage(QStringLiteral("first"), StackTrace::current());
    const auto second = client.captureMessage(QStringLiteral("second"), StackTrace::current());
    const ReceivedEnvelopes got = waitForEvents(2);
    QCOMPARE(got.eventIds(), (QStringList{*first, *second}));
    // The endpoint records the status it answered each event with.
    QCOMPARE(got.events[0].toObject().value("status").toInt(), 500);
    QCOMPARE(got.events[1].toObject().value("status").toInt(), 200);
    QTRY_COMPARE(client.pendingEventCount(), 0);
}

void SentryClientTest::rateLimitDropsEventsUntilItEnds_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("headers");
    QTest::addColumn<int>("limitSeconds");

    // With no headers the limit defaults to 60 s; Retry-After sets 120 s; X-Sentry-Rate-Limits
    // outranks Retry-After, giving 30 s instead of 600 s, and it limits even on a 200 answer.
    QTest::newRow("429 without headers") << 429 << QJsonObject() << 60;
    QTest::newRow("429 Retry-After") << 429 << QJsonObject{{"Retry-After", "120"}} << 120;
    QTest::newRow("429 rate limits header")
        << 429 << QJsonObject{{"Retry-After", "600"}, {"X-Sentry-Rate-Limits", "30:error:key"}}
        << 30;
    QTest::newRow("200 rate limits header")
        << 200 << QJsonObject{{"X-Sentry-Rate-Limits", "90:error;default:organization"}} << 90;
}

void SentryClientTest::rateLimitDropsEventsUntilItEnds()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, headers);
    QFETCH(int, limitSeconds);

    SentryClient client;
    client.start(options());
    control(QStringLiteral("respond"), {{"status", status}, {"count", 1}, {"headers", headers}});

    const auto limited = client.captureMessage(QStringLiteral("answered with a limit"), {});
    // Waiting for the queue to empty ensures the limited answer has been processed before the next
    // capture.
    QTRY_COMPARE(client.pendingEventCount(), 0);

    // A dropped event still gets an id from captureMessage.
    QVERIFY(client.captureMessage(QStringLiteral("dropped at once"), {}));
    m_station->clock().advance(std::chrono::seconds(limitSeconds - 1));
    QVERIFY(client.captureMessage(QStringLiteral("dropped before the end"), {}));
    // Nothing pending means the events during the limit were dropped, not queued for later.
    QCOMPARE(client.pendingEventCount(), 0);

    // The limit ends exactly limitSeconds after the answer; one second more on top of limitSeconds
    // - 1 reaches it.
    m_station->clock().advance(1s);
    const auto after = client.captureMessage(QStringLiteral("sent after the limit"), {});
    // In order: had the dropped ones been sent, they would have arrived before this one.
    const ReceivedEnvelopes got = waitForEvents(2);
    QCOMPARE(got.rejected, QJsonArray());
    QCOMPARE(got.eventIds(), (QStringList{*limited, *after}));
}

QTEST_GUILESS_MAIN(SentryClientTest)
#include "sentry_client_test.moc"

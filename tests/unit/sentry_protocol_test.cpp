#include "core/platform/error_reporting/sentry_check_in.h"
#include "core/platform/error_reporting/sentry_dsn.h"
#include "core/platform/error_reporting/sentry_envelope.h"
#include "core/platform/error_reporting/sentry_event.h"
#include "core/platform/error_reporting/sentry_scope.h"
#include "core/platform/logging/secret_scrubber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

// What the client puts on the wire: endpoint, envelope framing, event contents, the scrubbing of
// secrets, and the slugs of monitors.
class SentryProtocolTest final : public QObject
{
    Q_OBJECT

private slots:
    void dsnGivesEndpoint_data();
    void dsnGivesEndpoint();
    void envelopeFramesPayloadByUtf8Length();
    void eventCarriesScopeAndOldestFrameFirst();
    void errorsAreDescribed_data();
    void errorsAreDescribed();
    void breadcrumbsKeepTheNewest();
    void secretsAreScrubbed_data();
    void secretsAreScrubbed();
    void monitorSlugIsReduced_data();
    void monitorSlugIsReduced();
};

void SentryProtocolTest::dsnGivesEndpoint_data()
{
    QTest::addColumn<QString>("dsn");
    QTest::addColumn<QString>("endpoint"); // empty: rejected
    QTest::addColumn<QString>("publicKey");

    QTest::newRow("hosted") << "https://abc123@o1.ingest.example.io/42"
                            << "https://o1.ingest.example.io/api/42/envelope/"
                            << "abc123";
    QTest::newRow("port and path") << "http://key@127.0.0.1:9000/sub/path/7"
                                   << "http://127.0.0.1:9000/sub/path/api/7/envelope/"
                                   << "key";
    QTest::newRow("trailing slash") << "http://key@localhost/7/"
                                    << "http://localhost/api/7/envelope/"
                                    << "key";
    QTest::newRow("old key with secret") << "https://pub:secret@host.example/3"
                                         << "https://host.example/api/3/envelope/"
                                         << "pub";
    QTest::newRow("no key") << "https://host.example/42"
                            << ""
                            << "";
    QTest::newRow("no project") << "https://key@host.example"
                                << ""
                                << "";
    QTest::newRow("not http") << "ftp://key@host.example/42"
                              << ""
                              << "";
    QTest::newRow("not an address") << "production"
                                    << ""
                                    << "";
}

void SentryProtocolTest::dsnGivesEndpoint()
{
    QFETCH(QString, dsn);
    QFETCH(QString, endpoint);
    QFETCH(QString, publicKey);

    QString problem;
    const auto parsed = SentryDsn::parse(dsn, &problem);
    QCOMPARE(parsed.has_value(), !endpoint.isEmpty());
    if (parsed) {
        QCOMPARE(parsed->envelopeUrl.toString(), endpoint);
        QCOMPARE(parsed->publicKey, publicKey);
    } else {
        QVERIFY(!problem.isEmpty());
    }
}

void SentryProtocolTest::envelopeFramesPayloadByUtf8Length()
{
    SentryEvent event;
    event.eventId = newSentryEventId();
    event.timestamp = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    event.message = QStringLiteral("印刷に失敗しました 🖨\nsecond line");
    const QByteArray body = serializeEventEnvelope(
        event.toJson(), QStringLiteral("http://key@127.0.0.1/42"), event.timestamp);

    QVERIFY(!body.contains('\r'));
    QVERIFY(body.endsWith('\n'));
    const QList<QByteArray> lines = body.chopped(1).split('\n');
    QCOMPARE(lines.size(), 3); // envelope header, item header, payload: no stray line breaks

    const QJsonObject header = QJsonDocument::fromJson(lines[0]).object();
    const QJsonObject itemHeader = QJsonDocument::fromJson(lines[1]).object();
    const QJsonObject payload = QJsonDocument::fromJson(lines[2]).object();
    QCOMPARE(header.value("event_id").toString(), event.eventId);
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(event.eventId).hasMatch());
    QCOMPARE(header.value("sent_at").toString(), QStringLiteral("2024-05-01T09:00:00.000Z"));
    QCOMPARE(itemHeader.value("type").toString(), QStringLiteral("event"));
    QCOMPARE(itemHeader.value("length").toInteger(), qint64(lines[2].size()));
    QVERIFY(lines[2].size() > QString::fromUtf8(lines[2]).size()); // bytes, not characters
    QCOMPARE(payload.value("message").toObject().value("formatted").toString(), event.message);

    QCOMPARE(sentryAuthHeader(QStringLiteral("key")),
             QByteArray("Sentry sentry_key=key, sentry_version=7, sentry_client=") +
                 sentrySdkName().toUtf8() + '/' + sentrySdkVersion().toUtf8());
}

void SentryProtocolTest::eventCarriesScopeAndOldestFrameFirst()
{
    SentryEvent event;
    event.eventId = newSentryEventId();
    event.timestamp = QDateTime(QDate(2024, 5, 1), QTime(18, 0), Qt::OffsetFromUTC, 9 * 3600);
    event.error =
        SentryErrorDescription{QStringLiteral("std::runtime_error"), QStringLiteral("boom")};
    // As taken: innermost first.
    event.frames = {{QStringLiteral("inner()"), QStringLiteral("a.cpp"), 10, 0x1a},
                    {QStringLiteral("middle()"), QStringLiteral("b.cpp"), 20, 0x2b},
                    {QString(), QString(), 0, 0x3c}};
    event.breadcrumbs = {{QStringLiteral("first"), event.timestamp},
                         {QStringLiteral("second"), event.timestamp}};
    event.user = SentryUser{QStringLiteral("C001"), QStringLiteral("U001")};
    event.release = QStringLiteral("1.4.2.17");

    const QJsonObject json = event.toJson();
    QCOMPARE(json.value("timestamp").toString(), QStringLiteral("2024-05-01T09:00:00.000Z"));
    QCOMPARE(json.value("platform").toString(), QStringLiteral("native"));
    QCOMPARE(json.value("release").toString(), QStringLiteral("1.4.2.17"));
    QVERIFY(!json.contains("environment"));
    QCOMPARE(json.value("user").toObject(), QJsonObject({{"id", "C001"}, {"username", "U001"}}));
    QVERIFY(!json.value("sdk").toObject().value("name").toString().startsWith("sentry."));

    const QJsonArray crumbs = json.value("breadcrumbs").toObject().value("values").toArray();
    QCOMPARE(crumbs.size(), 2);
    QCOMPARE(crumbs[0].toObject().value("message").toString(), QStringLiteral("first"));
    QCOMPARE(crumbs[1].toObject().value("message").toString(), QStringLiteral("second"));
    QCOMPARE(crumbs[0].toObject().value("level").toString(), QStringLiteral("info"));
    QCOMPARE(crumbs[0].toObject().value("timestamp").toString(),
             QStringLiteral("2024-05-01T09:00:00.000Z"));

    const QJsonObject exception =
        json.value("exception").toObject().value("values").toArray()[0].toObject();
    QCOMPARE(exception.value("type").toString(), QStringLiteral("std::runtime_error"));
    QCOMPARE(exception.value("mechanism").toObject().value("handled").toBool(), true);
    const QJsonArray frames = exception.value("stacktrace").toObject().value("frames").toArray();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[0].toObject(), QJsonObject({{"instruction_addr", "0x3c"}}));
    QCOMPARE(frames[1].toObject().value("function").toString(), QStringLiteral("middle()"));
    QCOMPARE(frames[2].toObject(), QJsonObject({{"function", "inner()"},
                                                {"filename", "a.cpp"},
                                                {"lineno", 10},
                                                {"instruction_addr", "0x1a"}}));
}

namespace {
struct NotAStdException
{
};
} // namespace

void SentryProtocolTest::errorsAreDescribed_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");

    QTest::newRow("std") << std::make_exception_ptr(std::runtime_error("401 Unauthorized"))
                         << "std::runtime_error"
                         << "401 Unauthorized";
    QTest::newRow("derived") << std::make_exception_ptr(std::out_of_range("index 3"))
                             << "std::out_of_range"
                             << "index 3";
    QTest::newRow("foreign") << std::make_exception_ptr(NotAStdException{}) << "UnknownError"
                             << "a failure that is not a std::exception";
    QTest::newRow("none") << std::exception_ptr() << "UnknownError"
                          << "no error was given";
}

void SentryProtocolTest::errorsAreDescribed()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, type);
    QFETCH(QString, value);

    const SentryErrorDescription description = describeError(error);
    QCOMPARE(description.type, type);
    QCOMPARE(description.value, value);
}

void SentryProtocolTest::breadcrumbsKeepTheNewest()
{
    SentryScope scope(100);
    for (int i = 0; i < 105; ++i)
        scope.addBreadcrumb({QString::number(i), QDateTime::currentDateTimeUtc()});
    QCOMPARE(scope.breadcrumbs().size(), 100);
    QCOMPARE(scope.breadcrumbs().first().message, QStringLiteral("5"));
    QCOMPARE(scope.breadcrumbs().last().message, QStringLiteral("104"));

    scope.setMaxBreadcrumbs(2);
    QCOMPARE(scope.breadcrumbs().size(), 2);
    QCOMPARE(scope.breadcrumbs().first().message, QStringLiteral("103"));
}

void SentryProtocolTest::secretsAreScrubbed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scrubbed");

    QTest::newRow("header") << "request failed, Authorization: Bearer eyJhbGciOi.x-y_z="
                            << "request failed, Authorization: [Filtered]";
    QTest::newRow("bearer alone") << "token Bearer abc.DEF-123 expired"
                                  << "token Bearer [Filtered] expired";
    QTest::newRow("form body") << "company_id=C1&user_id=U1&password=s3cr%26t!&x=1"
                               << "company_id=C1&user_id=U1&password=[Filtered]&x=1";
    QTest::newRow("json field") << R"({"user":"U1","password":"p@ss word"})"
                                << R"({"user":"U1","password":"[Filtered]"})";
    QTest::newRow("stored token key") << "personal_token=abc123 saved"
                                      << "personal_token=[Filtered] saved";
    QTest::newRow("plain text stays") << "Print failed: printer offline (HTTP 401)"
                                      << "Print failed: printer offline (HTTP 401)";
    QTest::newRow("words that only look alike") << "bypassword check, tokens left: 3"
                                                << "bypassword check, tokens left: 3";
}

void SentryProtocolTest::secretsAreScrubbed()
{
    QFETCH(QString, text);
    QFETCH(QString, scrubbed);
    QCOMPARE(scrubSecrets(text), scrubbed);
}

void SentryProtocolTest::monitorSlugIsReduced_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("slug");

    const QString a35(35, u'a'), a36(36, u'a'), a40(40, u'a');
    const QString b14(14, u'b'), b20(20, u'b'), b30(30, u'b'), c20(20, u'c');
    QTest::newRow("allowed as it is") << QStringList{"tarv", "c001", "u001"} << "tarv-c001-u001";
    QTest::newRow("capitals lowered") << QStringList{"TARV", "C001", "U001"} << "tarv-c001-u001";
    QTest::newRow("spaces and dots become dashes")
        << QStringList{"TARV fleet", "C.001", "u 001"} << "tarv-fleet-c-001-u-001";
    QTest::newRow("underscores kept")
        << QStringList{"tarv_fleet", "c_1", "u_2"} << "tarv_fleet-c_1-u_2";
    QTest::newRow("runs of dashes, none at the ends")
        << QStringList{"--tarv--", "c001", "-u001-"} << "tarv-c001-u001";
    QTest::newRow("letters beyond ASCII")
        << QStringList{"tarv", "会社", "Ünïcode"} << "tarv-n-code";
    QTest::newRow("nothing allowed") << QStringList{"日本", "会社", "ユーザー"} << "";
    QTest::newRow("50 characters kept whole")
        << QStringList{"tarv", QString(30, u'a'), b14} << "tarv-" + QString(30, u'a') + "-" + b14;
    QTest::newRow("longer: its start and a hash of the whole")
        << QStringList{"tarv", a40, b20} << "tarv-" + a36 + "-8f56cf39";
    QTest::newRow("longer, another user: another hash")
        << QStringList{"tarv", a40, c20} << "tarv-" + a36 + "-3d1fefe2";
    QTest::newRow("longer, cut at a dash")
        << QStringList{"tarv", a35, b30} << "tarv-" + a35 + "-eafc39d2";
}

void SentryProtocolTest::monitorSlugIsReduced()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, slug);
    const QString reduced = sentryMonitorSlug(parts);
    QCOMPARE(reduced, slug);
    QVERIFY(reduced.size() <= sentryMonitorSlugMaxLength);
}

QTEST_GUILESS_MAIN(SentryProtocolTest)
#include "sentry_protocol_test.moc"

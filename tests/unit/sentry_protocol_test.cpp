#include "core/platform/error_reporting/debug_image.h"
#include "core/platform/error_reporting/reported_failure.h"
#include "core/platform/error_reporting/sentry_check_in.h"
#include "core/platform/error_reporting/sentry_dsn.h"
#include "core/platform/error_reporting/sentry_envelope.h"
#include "core/platform/error_reporting/sentry_event.h"
#include "core/platform/error_reporting/sentry_scope.h"
#include "core/platform/http/api_request.h"
#include "core/platform/logging/secret_scrubber.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

// What the client puts on the wire: endpoint, envelope framing, event contents and titles, the
// scrubbing of secrets, home folders and queries, the modules of the frames, and the slugs of
// monitors.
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
    void eventTextsHideHomeAndQueries_data();
    void eventTextsHideHomeAndQueries();
    void debugIdFollowsBuildId_data();
    void debugIdFollowsBuildId();
    void framesComeWithTheirModules();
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

// A failure of the station's own kind: declared in an anonymous namespace, as such types are.
class PrinterProblem final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class AnswerFailure final : public std::runtime_error, public ReportedFailure
{
public:
    AnswerFailure(const char *text, QString reported)
        : std::runtime_error(text), ReportedFailure(std::move(reported))
    {}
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
    QTest::newRow("anonymous namespace")
        << std::make_exception_ptr(PrinterProblem("Printer Office cannot print for 10 min"))
        << "PrinterProblem"
        << "Printer Office cannot print for 10 min";
    QTest::newRow("prefix of the station's texts")
        << std::make_exception_ptr(std::runtime_error("Exception: Answer is not JSON"))
        << "std::runtime_error"
        << "Answer is not JSON";
    QTest::newRow("reported text")
        << std::make_exception_ptr(AnswerFailure(
               "Exception: Request FAILED",
               answeredText(
                   describeRoute("GET", QUrl("https://api.example/v1/auth/"
                                             "latest-services?datetime=2024-05-01T09:00:00")),
                   503)))
        << "AnswerFailure"
        << "GET /v1/auth/latest-services answered HTTP 503";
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

void SentryProtocolTest::eventTextsHideHomeAndQueries_data()
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("home folder") << home + "/.cache/TARV/TARV Printer/print-downloads/a.pdf: full"
                                 << "~/.cache/TARV/TARV Printer/print-downloads/a.pdf: full";
    QTest::newRow("home itself") << "cannot write to " + home << "cannot write to ~";
    QTest::newRow("longer name alike") << home + "-old/file" << home + "-old/file";
    QTest::newRow("query") << "GET https://api.example/r/1.pdf?X-Signature=abc&e=1: timed out"
                           << "GET https://api.example/r/1.pdf: timed out";
    QTest::newRow("fragment and port") << "see http://127.0.0.1:8080/a#frag now"
                                       << "see http://127.0.0.1:8080/a now";
    QTest::newRow("token in a query")
        << "GET http://h/auth/latest-services?datetime=x&token=t0ken failed"
        << "GET http://h/auth/latest-services failed";
}

void SentryProtocolTest::eventTextsHideHomeAndQueries()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    SentryEvent event;
    event.error = SentryErrorDescription{QStringLiteral("Failure"), text};
    event.breadcrumbs = {{text, QDateTime::currentDateTimeUtc()}};
    event.frames = {{QStringLiteral("f()"), text, 1, 0x10}};
    const QJsonObject json = event.toJson();
    const QJsonObject exception =
        json.value("exception").toObject().value("values").toArray()[0].toObject();
    QCOMPARE(exception.value("value").toString(), shown);
    QCOMPARE(json.value("breadcrumbs")
                 .toObject()
                 .value("values")
                 .toArray()[0]
                 .toObject()
                 .value("message")
                 .toString(),
             shown);
    // A path anywhere in the event, a frame's file among them, loses the home folder too.
    const QString file = exception.value("stacktrace")
                             .toObject()
                             .value("frames")
                             .toArray()[0]
                             .toObject()
                             .value("filename")
                             .toString();
    QVERIFY2(!file.contains(QDir::homePath() + u'/'), qPrintable(file));

    SentryEvent message;
    message.message = text;
    QCOMPARE(message.toJson().value("message").toObject().value("formatted").toString(), shown);
}

void SentryProtocolTest::debugIdFollowsBuildId_data()
{
    QTest::addColumn<QByteArray>("buildId");
    QTest::addColumn<QString>("debugId");

    QTest::newRow("20 bytes") << QByteArray::fromHex("f1c3bcc0279865fe3058404b2831d9e64135386c")
                              << "c0bcc3f1-9827-fe65-3058-404b2831d9e6";
    QTest::newRow("8 bytes, padded")
        << QByteArray::fromHex("0102030405060708") << "04030201-0605-0807-0000-000000000000";
}

void SentryProtocolTest::debugIdFollowsBuildId()
{
    QFETCH(QByteArray, buildId);
    QFETCH(QString, debugId);
    QCOMPARE(debugIdOfBuildId(buildId), debugId);
}

void SentryProtocolTest::framesComeWithTheirModules()
{
    const StackTrace trace = StackTrace::current();
    const QList<DebugImage> images = debugImagesContaining(trace.addresses());
    for (const quintptr address : trace.addresses()) {
        const bool held = std::any_of(images.cbegin(), images.cend(), [address](const auto &image) {
            return address >= image.imageAddress && address < image.imageAddress + image.imageSize;
        });
        QVERIFY2(held, qPrintable(QString::number(address, 16)));
    }
    // This program's build id, as the toolchain's own reader finds it in the file.
    const QString program = QCoreApplication::applicationFilePath();
    const auto self = std::find_if(images.cbegin(), images.cend(), [&program](const auto &image) {
        return image.codeFile == program;
    });
    QVERIFY2(self != images.cend(), qPrintable(program));
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-n"), program});
    QVERIFY(readelf.waitForFinished(20000));
    const auto buildId = QRegularExpression(QStringLiteral("Build ID: ([0-9a-f]+)"))
                             .match(QString::fromLatin1(readelf.readAllStandardOutput()));
    QVERIFY(buildId.hasMatch());
    QCOMPARE(self->codeId, buildId.captured(1));
    QCOMPARE(self->debugId, debugIdOfBuildId(QByteArray::fromHex(buildId.captured(1).toLatin1())));

    SentryEvent event;
    event.error = SentryErrorDescription{QStringLiteral("Failure"), QStringLiteral("x")};
    event.debugImages = {*self};
    const QJsonObject image =
        event.toJson().value("debug_meta").toObject().value("images").toArray()[0].toObject();
    QCOMPARE(image.value("type").toString(), QStringLiteral("elf"));
    QCOMPARE(image.value("code_id").toString(), self->codeId);
    QCOMPARE(image.value("image_addr").toString(),
             QStringLiteral("0x") + QString::number(self->imageAddress, 16));
    QCOMPARE(image.value("image_size").toInteger(), qint64(self->imageSize));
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

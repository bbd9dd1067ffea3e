#include "core/platform/async/unawaited.h"
#include "core/platform/config/answer_limits.h"
#include "core/utils/http_client.h"
#include "core/utils/token_helper.h"

#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "service_simulator.h"
#include "station_fixture.h"
#include "unbounded_answer_server.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// What one request ended with.
struct Outcome
{
    std::optional<ApiResponse> response;
    QString error;
    bool timedOut = false;
    bool tooLarge = false;
};

QCoro::Task<Outcome> attempt(ApiRequest request)
{
    Outcome outcome;
    try {
        outcome.response = co_await HttpClient().send(std::move(request));
    } catch (const HttpTransportError &error) {
        outcome.error = QString::fromStdString(error.what());
        outcome.timedOut = error.timedOut();
        outcome.tooLarge = error.tooLarge();
    } catch (const std::exception &error) {
        outcome.error = QString::fromStdString(error.what());
    }
    co_return outcome;
}

Outcome sendAndWait(ApiRequest request)
{
    return QCoro::waitFor(attempt(std::move(request)));
}

ApiRequest getRequest(const QUrl &url)
{
    ApiRequest request;
    request.url = url;
    return request;
}

QUrl latestServices(const QUrl &base)
{
    return base.resolved(
        QUrl(QStringLiteral("/auth/latest-services?datetime=2024-05-01T09:59:30.000")));
}

// Every value a header name has in a received request, whatever the letter case.
QByteArrayList valuesOf(const HttpHeaderList &headers, const QByteArray &name)
{
    QByteArrayList values;
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

// A small server that answers redirects from a table and 200 "{}" otherwise, recording what it
// receives: the service simulator has no redirects to offer.
class RedirectingServer final : public QObject
{
public:
    struct Received
    {
        QString path;
        HttpHeaderList headers;
    };

    RedirectingServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString &path = {}) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void redirect(const QString &path, const QUrl &target) { m_redirects.insert(path, target); }

    QList<Received> received;

private:
    void serve(QTcpSocket *socket)
    {
        const QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        socket->setProperty("buffer", buffer);
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        Received request{QString::fromLatin1(lines.first().split(' ').value(1)), {}};
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        received.append(request);

        QByteArray answer;
        if (m_redirects.contains(request.path))
            answer =
                "HTTP/1.1 302 Found\r\nLocation: " + m_redirects.value(request.path).toEncoded() +
                "\r\nContent-Length: 0\r\n";
        else
            answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n";
        socket->write(answer + "Connection: close\r\n\r\n" +
                      (m_redirects.contains(request.path) ? "" : "{}"));
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, QUrl> m_redirects;
};

// The most memory the process has held so far, in bytes; none where the system does not say.
std::optional<qint64> peakMemoryBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return std::nullopt;
}

} // namespace

class HttpClientTest final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        m_simulator = std::make_unique<ServiceSimulator>();
        QVERIFY2(m_simulator->listen(), qPrintable(m_simulator->errorString()));
        m_store = std::make_shared<FakeCredentialStore>();
        m_preferences = std::make_shared<FakePreferences>();
        m_station->provide<CredentialStorePlugin>(m_store);
        m_station->provide<PreferencesPlugin>(m_preferences);
        useBaseUrl(m_simulator->baseUrl());
    }

    void cleanup()
    {
        m_station.reset();
        m_simulator.reset();
    }

    void standardHeaders_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariantMap>("preferences");
        QTest::addColumn<bool>("callerSetsHeaders");
        QTest::addColumn<QByteArray>("language");

        const QVariantMap english{{"language_bool", QStringList{"false", "true"}},
                                  {"locale", QStringLiteral("en_US")}};
        QTest::newRow("fresh installation") << false << QVariantMap() << false << QByteArray("ja");
        QTest::newRow("signed in") << true << QVariantMap() << false << QByteArray("ja");
        QTest::newRow("screens in English") << true << english << false << QByteArray("ja");
        QTest::newRow("lang_code entry") << true << QVariantMap{{"lang_code", QStringLiteral("en")}}
                                         << false << QByteArray("en");
        QTest::newRow("caller's headers replaced")
            << true << QVariantMap() << true << QByteArray("ja");
        QTest::newRow("caller's Authorization dropped without a token")
            << false << QVariantMap() << true << QByteArray("ja");
    }

    // Every request is a GET without a body and still carries the JSON content headers.
    void standardHeaders()
    {
        QFETCH(bool, signedIn);
        QFETCH(QVariantMap, preferences);
        QFETCH(bool, callerSetsHeaders);
        QFETCH(QByteArray, language);
        m_preferences->stored = preferences;
        const QString token = m_simulator->issueToken();
        if (signedIn)
            m_store->items.insert("personal_token", token);
        ApiRequest request = getRequest(latestServices(m_simulator->baseUrl()));
        if (callerSetsHeaders)
            request.headers = {{"authorization", "Basic b2xkOm9sZA=="},
                               {"CONTENT-TYPE", "text/plain"},
                               {"content-language", "fr"}};

        const Outcome outcome = sendAndWait(request);
        QVERIFY2(outcome.response, qPrintable(outcome.error));
        QCOMPARE(outcome.response->status, signedIn ? 200 : 401);
        QCOMPARE(m_simulator->requests().size(), 1);
        const RecordedRequest received = m_simulator->requests().first();
        QCOMPARE(received.method, QByteArray("GET"));
        QVERIFY(received.body.isEmpty());
        QCOMPARE(valuesOf(received.headers, "Authorization"),
                 signedIn ? QByteArrayList{QString("Bearer " + token).toUtf8()} : QByteArrayList());
        QCOMPARE(valuesOf(received.headers, "Content-Language"), QByteArrayList{language});
        QCOMPARE(valuesOf(received.headers, "Content-Type"), QByteArrayList{"application/json"});
        QCOMPARE(valuesOf(received.headers, "Accept"), QByteArrayList{"application/json"});
        QCOMPARE(valuesOf(received.headers, "ngrok-skip-browser-warning"), QByteArrayList{"true"});
    }

    // A login stores its token without waiting; the very next request must carry it.
    void tokenSavedJustBeforeIsUsed()
    {
        for (int login = 0; login < 2; ++login) {
            const QString token = m_simulator->issueToken();
            unawaited(TokenHelper().save(token), "saving the token");
            const Outcome outcome = sendAndWait(getRequest(latestServices(m_simulator->baseUrl())));
            QVERIFY2(outcome.response, qPrintable(outcome.error));
            QCOMPARE(outcome.response->status, 200);
            QCOMPARE(m_simulator->requests().last().header("Authorization"),
                     QString("Bearer " + token).toUtf8());
        }
    }

    void serviceOriginRule_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isService");
        QTest::newRow("same origin") << "https://api.fleet.test/auth/latest-services" << true;
        QTest::newRow("explicit default port") << "https://api.fleet.test:443/reports/1" << true;
        QTest::newRow("host in capitals") << "https://API.Fleet.test/x" << true;
        QTest::newRow("plain http") << "http://api.fleet.test/x" << false;
        QTest::newRow("other port") << "https://api.fleet.test:8443/x" << false;
        QTest::newRow("longer host") << "https://api.fleet.test.example.org/x" << false;
        QTest::newRow("other host") << "https://cdn.fleet.test/x" << false;
        QTest::newRow("base url in the query")
            << "https://evil.test/?u=https://api.fleet.test" << false;
        QTest::newRow("user info trick") << "https://api.fleet.test@evil.test/x" << false;
    }

    void serviceOriginRule()
    {
        QFETCH(QString, url);
        QFETCH(bool, isService);
        useBaseUrl(QUrl(QStringLiteral("https://api.fleet.test/v1")));
        QCOMPARE(isServiceOrigin(QUrl(url)), isService);
    }

    // A report's url may point anywhere; the token goes only to the service itself.
    void tokenStaysWithTheServiceOrigin()
    {
        m_store->items.insert("personal_token", m_simulator->issueToken());
        ServiceSimulator elsewhere;
        QVERIFY(elsewhere.listen());

        const Outcome outcome = sendAndWait(getRequest(latestServices(elsewhere.baseUrl())));
        QVERIFY2(outcome.response, qPrintable(outcome.error));
        QCOMPARE(outcome.response->status, 401);
        QCOMPARE(elsewhere.requests().size(), 1);
        QVERIFY(valuesOf(elsewhere.requests().first().headers, "Authorization").isEmpty());
        QCOMPARE(elsewhere.requests().first().header("Content-Type"),
                 QByteArray("application/json"));
    }

    void redirects_data()
    {
        // Hops as "server:path"; server "s" is the service (BASE_URL), "o" another origin.
        QTest::addColumn<QStringList>("hops");
        QTest::addColumn<bool>("tokenAtTheEnd");
        QTest::newRow("within the service") << QStringList{"s:/hop", "s:/final"} << true;
        QTest::newRow("to another origin") << QStringList{"s:/hop", "o:/final"} << false;
        QTest::newRow("out and back") << QStringList{"s:/hop", "o:/bounce", "s:/final"} << false;
    }

    void redirects()
    {
        QFETCH(QStringList, hops);
        QFETCH(bool, tokenAtTheEnd);
        RedirectingServer service;
        RedirectingServer other;
        useBaseUrl(service.url());
        m_store->items.insert("personal_token", QStringLiteral("secret-token"));
        const auto hopUrl = [&](const QString &hop) {
            return (hop.startsWith("s:") ? service : other).url(hop.mid(2));
        };
        for (qsizetype i = 0; i + 1 < hops.size(); ++i)
            (hops[i].startsWith("s:") ? service : other)
                .redirect(hops[i].mid(2), hopUrl(hops[i + 1]));

        const Outcome outcome = sendAndWait(getRequest(hopUrl(hops.first())));
        QVERIFY2(outcome.response, qPrintable(outcome.error));
        QCOMPARE(outcome.response->status, 200);
        QCOMPARE(outcome.response->body, QByteArray("{}"));
        QCOMPARE(valuesOf(service.received.first().headers, "Authorization"),
                 QByteArrayList{"Bearer secret-token"});
        const auto &last = (hops.last().startsWith("s:") ? service : other).received.last();
        QCOMPARE(last.path, QStringLiteral("/final"));
        QCOMPARE(valuesOf(last.headers, "Authorization"),
                 tokenAtTheEnd ? QByteArrayList{"Bearer secret-token"} : QByteArrayList());
    }

    void endlessRedirectsFail()
    {
        RedirectingServer service;
        useBaseUrl(service.url());
        service.redirect("/loop", service.url("/loop"));
        const Outcome outcome = sendAndWait(getRequest(service.url("/loop")));
        QVERIFY(!outcome.response);
        QVERIFY2(outcome.error.contains("redirects"), qPrintable(outcome.error));
    }

    // The limits run on the app's clock: nothing happens until the clock reaches them.
    void timeLimits_data()
    {
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("totalMs"); // 0: the default, -1: none
        QTest::addColumn<int>("firesAfterMs");
        QTest::addColumn<QString>("message");
        QTest::newRow("default idle limit") << 60000 << -1 << 60000 << "no answer within 60 s";
        QTest::newRow("default total limit") << 600000 << 0 << 60000 << "not finished within 60 s";
        QTest::newRow("total limit first") << 60000 << 20000 << 20000 << "not finished within 20 s";
        QTest::newRow("idle limit first") << 1500 << 20000 << 1500 << "no answer within 1.5 s";
    }

    void timeLimits()
    {
        QFETCH(int, idleMs);
        QFETCH(int, totalMs);
        QFETCH(int, firesAfterMs);
        QFETCH(QString, message);
        FakeClock &clock = m_station->clock();
        const QString token = m_simulator->issueToken();
        m_store->items.insert("personal_token", token);
        Fault hung;
        hung.delay = 10min;
        m_simulator->injectFault(SimulatedRoute::Latest, hung);

        ApiRequest request = getRequest(latestServices(m_simulator->baseUrl()));
        request.idleTimeout = std::chrono::milliseconds(idleMs);
        if (totalMs > 0)
            request.totalTimeout = std::chrono::milliseconds(totalMs);
        if (totalMs < 0)
            request.totalTimeout.reset();
        auto pending = attempt(request);
        QTRY_COMPARE(m_simulator->requests().size(), 1);
        clock.advance(std::chrono::milliseconds(firesAfterMs) - 1ms);
        QCoreApplication::processEvents();
        QVERIFY(!pending.isReady());
        clock.advance(1ms);

        const Outcome outcome = QCoro::waitFor(std::move(pending));
        QVERIFY(!outcome.response);
        QVERIFY(outcome.timedOut);
        QVERIFY2(outcome.error.endsWith(message), qPrintable(outcome.error));
        QVERIFY(outcome.error.contains("/auth/latest-services"));
        QVERIFY(!outcome.error.contains(token));
    }

    // Answers without a useful end fail by their limits: the size ones at once, whatever the
    // clock says, and the time one on the clock; none is buffered without bound.
    void unboundedAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<QString>("message");
        QTest::newRow("endless chunks, list limit")
            << int(UnboundedAnswerServer::Answer::EndlessChunks) << false
            << "the answer is larger than 8 MiB";
        QTest::newRow("endless chunks, PDF limit")
            << int(UnboundedAnswerServer::Answer::EndlessChunks) << true
            << "the answer is larger than 64 MiB";
        QTest::newRow("3 GB announced") << int(UnboundedAnswerServer::Answer::HugeAnnounced)
                                        << false << "the answer is larger than 8 MiB";
        QTest::newRow("one byte every 20 s")
            << int(UnboundedAnswerServer::Answer::Dripping) << false << "not finished within 60 s";
    }

    void unboundedAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, pdf);
        QFETCH(QString, message);
        FakeClock &clock = m_station->clock();
        UnboundedAnswerServer server{UnboundedAnswerServer::Answer(answer)};
        const std::optional<qint64> peakBefore = peakMemoryBytes();

        ApiRequest request = getRequest(server.url());
        if (pdf)
            request.maxBodyBytes = answer_limits::pdfBytes();
        auto pending = attempt(request);
        if (UnboundedAnswerServer::Answer(answer) == UnboundedAnswerServer::Answer::Dripping) {
            QTRY_VERIFY(server.answering());
            for (int drop = 0; drop < 2; ++drop) {
                clock.advance(20s);
                server.drip();
            }
            clock.advance(20s - 1ms);
            QCoreApplication::processEvents();
            QVERIFY(!pending.isReady());
            clock.advance(1ms);
        }

        QTRY_VERIFY(pending.isReady());
        const Outcome outcome = QCoro::waitFor(std::move(pending));
        QVERIFY(!outcome.response);
        QVERIFY2(outcome.error.endsWith(message), qPrintable(outcome.error));
        QVERIFY(outcome.error.startsWith("GET " + server.url().toString()));
        const bool sizeLimit = message.contains("larger");
        QCOMPARE(outcome.tooLarge, sizeLimit);
        QCOMPARE(outcome.timedOut, !sizeLimit);
        const std::optional<qint64> peakAfter = peakMemoryBytes();
        if (peakBefore && peakAfter) {
            const qint64 limit =
                pdf ? answer_limits::defaultPdfBytes : answer_limits::defaultListBytes;
            QVERIFY2(*peakAfter - *peakBefore < 2 * limit + 32 * answer_limits::mebibyte,
                     qPrintable(QString::number(*peakAfter - *peakBefore)));
        }
    }

    // The limits are configuration keys; a larger answer's typed error says it is too large.
    void configuredSizeLimits_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("intoFile"); // the body written into a file as it arrives
        QTest::newRow("list within") << "MAX_LIST_BYTES=1024" << false << 1024 << true << false;
        QTest::newRow("list over") << "MAX_LIST_BYTES=1024" << false << 1025 << false << false;
        QTest::newRow("PDF over") << "MAX_PDF_BYTES=2048" << true << 2049 << false << false;
        QTest::newRow("PDF limit is not the list's")
            << "MAX_LIST_BYTES=1024\nMAX_PDF_BYTES=2048" << true << 2048 << true << false;
        QTest::newRow("PDF within, into a file")
            << "MAX_PDF_BYTES=2048" << true << 2048 << true << true;
        QTest::newRow("PDF over, into a file")
            << "MAX_PDF_BYTES=2048" << true << 2049 << false << true;
    }

    void configuredSizeLimits()
    {
        QFETCH(QString, configuration);
        QFETCH(bool, pdf);
        QFETCH(int, bodyBytes);
        QFETCH(bool, accepted);
        QFETCH(bool, intoFile);
        m_store->items.insert("personal_token", m_simulator->issueToken());
        m_station->configure(
            QString("BASE_URL=" + m_simulator->baseUrl().toString() + u'\n' + configuration));
        Fault padded;
        padded.status = 200;
        padded.body = QByteArray(bodyBytes, ' ');
        m_simulator->injectFault(SimulatedRoute::Latest, padded);

        ApiRequest request = getRequest(latestServices(m_simulator->baseUrl()));
        if (pdf)
            request.maxBodyBytes = answer_limits::pdfBytes();
        QTemporaryFile file;
        QVERIFY(file.open());
        if (intoFile)
            request.bodyFile = &file;
        const Outcome outcome = sendAndWait(request);
        QCOMPARE(outcome.response.has_value(), accepted);
        QCOMPARE(outcome.tooLarge, !accepted);
        if (accepted && intoFile) {
            QVERIFY(file.flush());
            QCOMPARE(file.size(), qint64(bodyBytes));
        }
        if (accepted)
            QCOMPARE(outcome.response->body.size(), intoFile ? 0 : bodyBytes);
        else
            QVERIFY2(outcome.error.endsWith(pdf ? "larger than 2 KiB" : "larger than 1 KiB"),
                     qPrintable(outcome.error));
    }

    void transportFailures_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("connection dropped") << true;
        QTest::newRow("nobody listening") << false;
    }

    void transportFailures()
    {
        QFETCH(bool, dropped);
        m_store->items.insert("personal_token", QStringLiteral("secret-token"));
        QUrl url = latestServices(m_simulator->baseUrl());
        if (dropped) {
            Fault drop;
            drop.drop = true;
            drop.count = 2; // the network layer tries a closed connection once more
            m_simulator->injectFault(SimulatedRoute::Latest, drop);
        } else {
            QTcpServer vacated;
            QVERIFY(vacated.listen(QHostAddress::LocalHost));
            url.setPort(vacated.serverPort());
            useBaseUrl(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery));
        }
        const Outcome outcome = sendAndWait(getRequest(url));
        QVERIFY(!outcome.response);
        QVERIFY(!outcome.timedOut);
        QVERIFY2(outcome.error.startsWith("GET " + url.toString()), qPrintable(outcome.error));
        QVERIFY(!outcome.error.contains("secret-token"));
    }

    void errorStatusesAreAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("401 without a token") << 401;
        QTest::newRow("404 unknown report") << 404;
        QTest::newRow("500 server failure") << 500;
    }

    void errorStatusesAreAnswers()
    {
        QFETCH(int, status);
        if (status != 401)
            m_store->items.insert("personal_token", m_simulator->issueToken());
        QUrl url = latestServices(m_simulator->baseUrl());
        if (status == 404)
            url = m_simulator->baseUrl().resolved(
                QUrl("/reports/none/pdf?top=5&bottom=0&left=10&right=7&scale=1.0&type=formal"));
        if (status == 500) {
            Fault failure;
            failure.status = 500;
            m_simulator->injectFault(SimulatedRoute::Latest, failure);
        }
        const Outcome outcome = sendAndWait(getRequest(url));
        QVERIFY2(outcome.response, qPrintable(outcome.error));
        QCOMPARE(outcome.response->status, status);
        QVERIFY(outcome.response->body.contains("message"));
    }

    // A stored token with a line break would smuggle headers into the request.
    void unsendableTokenFailsWithoutSending()
    {
        m_store->items.insert("personal_token", QStringLiteral("abc\r\nX-Injected: yes"));
        const Outcome outcome = sendAndWait(getRequest(latestServices(m_simulator->baseUrl())));
        QVERIFY(!outcome.response);
        QVERIFY2(outcome.error.contains("\"Authorization\""), qPrintable(outcome.error));
        QVERIFY(!outcome.error.contains("X-Injected"));
        QVERIFY(m_simulator->requests().isEmpty());
    }

private:
    void useBaseUrl(const QUrl &base)
    {
        m_station->configure(QString("BASE_URL=" + base.toString()));
    }

    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<ServiceSimulator> m_simulator;
    std::shared_ptr<FakeCredentialStore> m_store;
    std::shared_ptr<FakePreferences> m_preferences;
};

QTEST_MAIN(HttpClientTest)
#include "http_client_test.moc"

// The station's HTTP client over loopback: the headers every request carries, where the token
// goes (the service's origin only, redirects included) and how failures and error statuses end.
#include "core/platform/async/unawaited.h"
#include "core/utils/http_client.h"
#include "core/utils/token_helper.h"

#include "http_client_fixture.h"

#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "service_simulator.h"
#include "station_fixture.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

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
    // One request as it arrived: the path from its request line and its headers in arrival order.
    struct Received
    {
        QString path;
        HttpHeaderList headers;
    };

    RedirectingServer()
    {
        // Every queued connection is taken in one pass. Each socket is served on every readyRead
        // and deletes itself once it is disconnected.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Without a port, listen takes a free one chosen by the system; url reads it back through
        // serverPort.
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString &path = {}) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // A later redirect for the same path replaces the earlier one.
    void redirect(const QString &path, const QUrl &target) { m_redirects.insert(path, target); }

    QList<Received> received;

private:
    void serve(QTcpSocket *socket)
    {
        // Data may arrive in pieces, so what has been read so far is kept on the socket as a
        // property. Nothing is answered until the blank line that ends the headers has arrived.
        const QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        socket->setProperty("buffer", buffer);
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // The path is the second field of the request line: "GET /final HTTP/1.1" gives "/final".
        Received request{QString::fromLatin1(lines.first().split(' ').value(1)), {}};
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            // Each line is split at its first colon, and trimming drops the \r that splitting on
            // \n leaves at each line's end.
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        received.append(request);

        QByteArray answer;
        // A path in the table gets a 302 with an empty body; any other path gets a two-byte JSON
        // body.
        if (m_redirects.contains(request.path))
            answer =
                "HTTP/1.1 302 Found\r\nLocation: " + m_redirects.value(request.path).toEncoded() +
                "\r\nContent-Length: 0\r\n";
        else
            answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n";
        // Connection: close and the disconnect make the client open a new connection for each hop.
        socket->write(answer + "Connection: close\r\n\r\n" +
                      (m_redirects.contains(request.path) ? "" : "{}"));
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, QUrl> m_redirects;
};

} // namespace

// init builds a fresh station and simulator for each row, and cleanup tears them down.
class HttpClientTest final : public QObject, private HttpClientFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void standardHeaders_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariantMap>("preferences");
        QTest::addColumn<bool>("callerSetsHeaders");
        QTest::addColumn<QByteArray>("language");

        // Screen-language preferences alone leave the header at ja; only a lang_code entry changes
        // it, as the rows expect.
        const QVariantMap english{{"language_bool", QStringList{"false", "true"}},
                                  {"locale", QStringLiteral("en_US")}};
        QTest::newRow("fresh installation") << false << QVariantMap() << false << QByteArray("ja");
        QTest::newRow("signed in") << true << QVariantMap() << false << QByteArray("ja");
        QTest::newRow("screens in English") << true << english << false << QByteArray("ja");
        QTest::newRow("lang_code entry") << true << QVariantMap{{"lang_code", QStringLiteral("en")}}
                                         << false << QByteArray("en");
        // The caller's own Authorization, Content-Type and Content-Language must give way to the
        // client's values, or vanish when there is no token.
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
        // Without a stored token no Authorization is sent, and the simulator answers 401.
        QCOMPARE(outcome.response->status, signedIn ? 200 : 401);
        QCOMPARE(m_simulator->requests().size(), 1);
        const RecordedRequest received = m_simulator->requests().first();
        QCOMPARE(received.method, QByteArray("GET"));
        QVERIFY(received.body.isEmpty());
        // Exactly one value per header shows that the caller's differently cased copies were not
        // kept beside the client's.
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
        // Two logins in a row check that each request carries the newest token, not one read
        // before the save.
        for (int login = 0; login < 2; ++login) {
            const QString token = m_simulator->issueToken();
            // The save is started but not awaited, so the request below may run while the save is
            // still pending.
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
        // The origin is the scheme, host and port of BASE_URL. https with port 443 equals https
        // with no port, the host compares without case, and the path is ignored.
        QTest::newRow("same origin") << "https://api.fleet.test/auth/latest-services" << true;
        QTest::newRow("explicit default port") << "https://api.fleet.test:443/reports/1" << true;
        QTest::newRow("host in capitals") << "https://API.Fleet.test/x" << true;
        QTest::newRow("plain http") << "http://api.fleet.test/x" << false;
        QTest::newRow("other port") << "https://api.fleet.test:8443/x" << false;
        QTest::newRow("longer host") << "https://api.fleet.test.example.org/x" << false;
        QTest::newRow("other host") << "https://cdn.fleet.test/x" << false;
        // Only the real host counts: the service's address in a query, or as user info before "@",
        // does not make a URL the service's.
        QTest::newRow("base url in the query")
            << "https://evil.test/?u=https://api.fleet.test" << false;
        QTest::newRow("user info trick") << "https://api.fleet.test@evil.test/x" << false;
    }

    void serviceOriginRule()
    {
        QFETCH(QString, url);
        QFETCH(bool, isService);
        // The /v1 path of BASE_URL plays no part in the rule.
        useBaseUrl(QUrl(QStringLiteral("https://api.fleet.test/v1")));
        QCOMPARE(isServiceOrigin(QUrl(url)), isService);
    }

    // A report's url may point anywhere; the token goes only to the service itself.
    void tokenStaysWithTheServiceOrigin()
    {
        m_store->items.insert("personal_token", m_simulator->issueToken());
        // A second simulator on another loopback port is another origin, although it has the same
        // host.
        ServiceSimulator elsewhere;
        QVERIFY(elsewhere.listen());

        const Outcome outcome = sendAndWait(getRequest(latestServices(elsewhere.baseUrl())));
        QVERIFY2(outcome.response, qPrintable(outcome.error));
        // It answers 401 because no token reached it, yet the JSON headers were still sent.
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
        // Once a hop leaves the service, the token is not sent again, even when a later hop
        // returns to the service.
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
        // Only the first request's Authorization and the final hop's are checked.
        m_store->items.insert("personal_token", QStringLiteral("secret-token"));
        const auto hopUrl = [&](const QString &hop) {
            return (hop.startsWith("s:") ? service : other).url(hop.mid(2));
        };
        // Each hop but the last redirects to the next one: s:/hop to o:/bounce to s:/final.
        for (qsizetype i = 0; i + 1 < hops.size(); ++i)
            (hops[i].startsWith("s:") ? service : other)
                .redirect(hops[i].mid(2), hopUrl(hops[i + 1]));

        const Outcome outcome = sendAndWait(getRequest(hopUrl(hops.first())));
        QVERIFY2(outcome.response, qPrintable(outcome.error));
        QCOMPARE(outcome.response->status, 200);
        QCOMPARE(outcome.response->body, QByteArray("{}"));
        // Every row starts at the service, so the first request must carry the token.
        QCOMPARE(valuesOf(service.received.first().headers, "Authorization"),
                 QByteArrayList{"Bearer secret-token"});
        // In "out and back" the service receives both /hop and /final, so its last received
        // request is the final hop.
        const auto &last = (hops.last().startsWith("s:") ? service : other).received.last();
        QCOMPARE(last.path, QStringLiteral("/final"));
        QCOMPARE(valuesOf(last.headers, "Authorization"),
                 tokenAtTheEnd ? QByteArrayList{"Bearer secret-token"} : QByteArrayList());
    }

    void endlessRedirectsFail()
    {
        RedirectingServer service;
        useBaseUrl(service.url());
        // The path redirects to itself, so only the client's redirect limit can end the request,
        // and the message must say so.
        service.redirect("/loop", service.url("/loop"));
        const Outcome outcome = sendAndWait(getRequest(service.url("/loop")));
        QVERIFY(!outcome.response);
        QVERIFY2(outcome.error.contains("redirects"), qPrintable(outcome.error));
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
            // This server listens only to obtain a free port. It is destroyed at the end of this
            // block, leaving nobody listening on that port.
            QTcpServer vacated;
            QVERIFY(vacated.listen(QHostAddress::LocalHost));
            url.setPort(vacated.serverPort());
            // BASE_URL moves to that port too, so the token belongs to this origin; the error
            // still must not show it.
            useBaseUrl(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery));
        }
        const Outcome outcome = sendAndWait(getRequest(url));
        QVERIFY(!outcome.response);
        QVERIFY(!outcome.timedOut);
        // The error must begin with the method and the full URL, query included.
        QVERIFY2(outcome.error.startsWith("GET " + url.toString()), qPrintable(outcome.error));
        QVERIFY(!outcome.error.contains("secret-token"));
    }

    void errorStatusesAreAnswers_data()
    {
        QTest::addColumn<int>("status");
        // Error statuses come back as responses whose body holds a message, not as thrown errors.
        QTest::newRow("401 without a token") << 401;
        QTest::newRow("404 unknown report") << 404;
        QTest::newRow("500 server failure") << 500;
    }

    void errorStatusesAreAnswers()
    {
        QFETCH(int, status);
        // The 401 row stores no token, so the simulator refuses the request.
        if (status != 401)
            m_store->items.insert("personal_token", m_simulator->issueToken());
        QUrl url = latestServices(m_simulator->baseUrl());
        // A report id the simulator does not know gives 404.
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
        // The error names the header in quotes but leaves out the injected text, and nothing
        // reaches the simulator.
        QVERIFY2(outcome.error.contains("\"Authorization\""), qPrintable(outcome.error));
        QVERIFY(!outcome.error.contains("X-Injected"));
        QVERIFY(m_simulator->requests().isEmpty());
    }
};

QTEST_MAIN(HttpClientTest)
#include "http_client_test.moc"

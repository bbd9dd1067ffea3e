// The simulator's control side: faults on demand, the request log, the control routes over
// HTTP and the demo.

#include "http_test_client.h"
#include "service_simulator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Registering these types lets QTest data columns hold route and fault values.
Q_DECLARE_METATYPE(SimulatedRoute)
Q_DECLARE_METATYPE(Fault)

namespace {

// The datetime here is the fixture report's end time, so the answer to this query lists report
// R-1.
const QString kLatest = QStringLiteral("/auth/latest-services?datetime=2024-05-01T10:00:00.000");
// Every PDF request in these tests appends this query, both through call and through URLs taken
// from a listing.
const QString kPdfQuery = QStringLiteral("?top=5&bottom=0&left=10&right=7&scale=1.0&type=formal");

// An empty status or body leaves that part of the answer to the route itself, as the rows with
// std::nullopt show with their 200 answers.
Fault fault(int count, std::optional<int> status, std::optional<QByteArray> body = std::nullopt)
{
    Fault result;
    result.count = count;
    result.status = status;
    result.body = std::move(body);
    return result;
}

} // namespace

// Each test gets a freshly listening simulator, one client, a token the simulator issued directly
// and a single report R-1 ending at 10:00.
class SimulatorControlTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void faultsAnswerTheNextCallsOfTheirRoute_data();
    void faultsAnswerTheNextCallsOfTheirRoute();
    void heldBackAnswerBlocksNoOtherClient();
    void heldBackAnswerArrivesWhole();
    void droppedConnectionGetsNoAnswer();

    void requestLogKeepsWhatArrived();
    void requestLogOverHttp();

    void controlRoutesOverHttp();
    void settingsChangeWhatIsAnswered_data();
    void settingsChangeWhatIsAnswered();
    void controlRoutesRefuseMistakes_data();
    void controlRoutesRefuseMistakes();

    void demoCompletesRealisticServices();

private:
    HttpResult call(SimulatedRoute route);

    std::unique_ptr<ServiceSimulator> m_simulator;
    std::unique_ptr<HttpTestClient> m_client;
    // The token comes from issueToken rather than a login, so route tests do not pass through the
    // login route.
    QString m_token;
};

void SimulatorControlTest::init()
{
    m_simulator = std::make_unique<ServiceSimulator>();
    // If listen fails, its error string is printed and QVERIFY2 ends init at once.
    QVERIFY2(m_simulator->listen(), qPrintable(m_simulator->errorString()));
    m_simulator->addAccount(
        {QStringLiteral("demo"), QStringLiteral("operator"), QStringLiteral("demo1234")});
    m_client = std::make_unique<HttpTestClient>(m_simulator->baseUrl());
    m_token = m_simulator->issueToken();
    SimulatedReport report;
    report.id = QStringLiteral("R-1");
    report.end = QDateTime(QDate(2024, 5, 1), QTime(10, 0));
    m_simulator->addReport(report);
}

void SimulatorControlTest::cleanup()
{
    // The client is destroyed while the simulator still exists.
    m_client.reset();
    m_simulator.reset();
}

HttpResult SimulatorControlTest::call(SimulatedRoute route)
{
    // Each route maps to one well-formed call: the login with the fixture account, or a latest or
    // PDF request that carries the token.
    switch (route) {
    case SimulatedRoute::Login:
        return m_client->logIn("demo", "operator", "demo1234");
    case SimulatedRoute::Latest:
        return m_client->get(kLatest, m_token);
    case SimulatedRoute::Pdf:
        return m_client->get(QStringLiteral("/reports/R-1/pdf") + kPdfQuery, m_token);
    }
    // This is reached only for a value outside the three enumerators, and the empty result has
    // status 0.
    return {};
}

void SimulatorControlTest::faultsAnswerTheNextCallsOfTheirRoute_data()
{
    QTest::addColumn<SimulatedRoute>("route");
    QTest::addColumn<Fault>("armed");
    QTest::addColumn<int>("faultStatus");
    QTest::addColumn<QByteArray>("faultBody"); // empty: a JSON object
    QTest::addColumn<int>("normalStatus");

    // The same HTML body serves as a non-JSON answer for both a success status and an error
    // status.
    const QByteArray html = "<html><body>502 Bad Gateway</body></html>";
    QTest::newRow("login 500") << SimulatedRoute::Login << fault(1, 500) << 500 << QByteArray()
                               << 200;
    QTest::newRow("login 200 that is not JSON")
        << SimulatedRoute::Login << fault(1, std::nullopt, html) << 200 << html << 200;
    QTest::newRow("latest 401 twice")
        << SimulatedRoute::Latest << fault(2, 401) << 401 << QByteArray() << 200;
    QTest::newRow("latest 503 that is not JSON")
        << SimulatedRoute::Latest << fault(1, 503, html) << 503 << html << 200;
    // The answer is valid JSON but has the wrong shape: id is a number and duration is null.
    QTest::newRow("latest array of the wrong shape")
        << SimulatedRoute::Latest << fault(1, std::nullopt, R"([{"id": 7, "duration": null}])")
        << 200 << QByteArray(R"([{"id": 7, "duration": null}])") << 200;
    QTest::newRow("pdf 404 three times")
        << SimulatedRoute::Pdf << fault(3, 404) << 404 << QByteArray() << 200;
}

void SimulatorControlTest::faultsAnswerTheNextCallsOfTheirRoute()
{
    QFETCH(SimulatedRoute, route);
    QFETCH(Fault, armed);
    QFETCH(int, faultStatus);
    QFETCH(QByteArray, faultBody);
    QFETCH(int, normalStatus);

    m_simulator->injectFault(route, armed);
    // Another route's calls do not use the fault up.
    const SimulatedRoute other =
        route == SimulatedRoute::Login ? SimulatedRoute::Latest : SimulatedRoute::Login;
    // A login fault is checked against latest calls and every other fault against login calls, so
    // a PDF fault is also checked against logins.
    QCOMPARE(call(other).status, 200);

    // Exactly armed.count calls get the fault. For "latest 401 twice", calls one and two answer
    // 401, and the third call, after the loop, answers 200.
    for (int i = 0; i < armed.count; ++i) {
        const HttpResult result = call(route);
        QCOMPARE(result.status, faultStatus);
        // With no body armed, the simulator writes its own JSON error whose message is a string.
        if (faultBody.isEmpty())
            QVERIFY(result.json().object().value(QStringLiteral("message")).isString());
        else
            QCOMPARE(result.body, faultBody);
    }
    const HttpResult normal = call(route);
    QCOMPARE(normal.status, normalStatus);
    // The normal answer is checked by its content: a PDF body starts with %PDF-, and the other
    // routes give parseable JSON.
    QVERIFY(route == SimulatedRoute::Pdf ? normal.body.startsWith("%PDF-")
                                         : !normal.json().isNull());
}

void SimulatorControlTest::heldBackAnswerBlocksNoOtherClient()
{
    Fault held;
    // Ten minutes is far longer than the test runs, so the first request stays unanswered for the
    // whole test.
    held.delay = std::chrono::minutes(10);
    m_simulator->injectFault(SimulatedRoute::Latest, held);

    // The request is sent without wait so the test can go on while its answer is held back; the
    // unique_ptr deletes the reply at the end.
    std::unique_ptr<QNetworkReply> waiting(
        m_client->manager().get(m_client->request(kLatest, m_token)));
    // QTRY_COMPARE runs the event loop until the simulator has logged the request, so it has
    // surely arrived before the second client is used.
    QTRY_COMPARE(m_simulator->requests().size(), 1);
    // A second client on its own connection is served meanwhile.
    HttpTestClient other(m_simulator->baseUrl());
    // other has its own network manager, so this request cannot share the held connection.
    QCOMPARE(other.get(kLatest, m_token).status, 200);
    QVERIFY(!waiting->isFinished());
    // The client gives up; the simulator must cope with the connection being gone.
    waiting->abort();
    // After the abort the same client gets a 200, showing the simulator still serves after the
    // connection it was holding closed.
    QCOMPARE(m_client->get(kLatest, m_token).status, 200);
}

void SimulatorControlTest::heldBackAnswerArrivesWhole()
{
    Fault held;
    held.delay = std::chrono::milliseconds(50);
    // Both PDF calls below are delayed; the latest call between them is not, because the fault
    // belongs to the PDF route.
    held.count = 2;
    m_simulator->injectFault(SimulatedRoute::Pdf, held);

    const HttpResult pdf = call(SimulatedRoute::Pdf);
    QCOMPARE(pdf.status, 200);
    QVERIFY(pdf.body.startsWith("%PDF-"));
    // The same connection carries the next request after the held-back answer.
    QCOMPARE(call(SimulatedRoute::Latest).status, 200);
    // The second delayed PDF answer also arrives whole, with status 200.
    QCOMPARE(call(SimulatedRoute::Pdf).status, 200);
}

void SimulatorControlTest::droppedConnectionGetsNoAnswer()
{
    // Qt's client sends a request once more when its connection closes before any answer, so a
    // failed call takes two dropped requests; one drop alone goes unnoticed.
    Fault dropped;
    // The fault's count is left at its default here and set explicitly below.
    dropped.drop = true;
    m_simulator->injectFault(SimulatedRoute::Login, dropped);
    QCOMPARE(call(SimulatedRoute::Login).status, 200);
    // The log holds both sends of the single call.
    QCOMPARE(m_simulator->requests().size(), 2);

    m_simulator->clearRequests();
    // Two drops cover both the first send and the one resend, so the call itself fails.
    dropped.count = 2;
    m_simulator->injectFault(SimulatedRoute::Login, dropped);
    const HttpResult result = call(SimulatedRoute::Login);
    // Status 0 means no answer arrived; Qt reports the closed connection as RemoteHostClosedError.
    QCOMPARE(result.status, 0);
    QCOMPARE(result.error, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(m_simulator->requests().size(), 2);
    // A dropped request still enters the log, with status 0.
    QCOMPARE(m_simulator->requests().last().status, 0);

    // Both armed drops are used up, so the next login is answered.
    QCOMPARE(call(SimulatedRoute::Login).status, 200);
}

void SimulatorControlTest::requestLogKeepsWhatArrived()
{
    QNetworkRequest request = m_client->request(kLatest, m_token);
    // These are headers a real client sends; the test checks that the log keeps each one as it
    // arrived.
    request.setRawHeader("Content-Language", "ja");
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("ngrok-skip-browser-warning", "true");
    // The request goes through wait directly, because get would build a new request without these
    // extra headers.
    QCOMPARE(HttpTestClient::wait(m_client->manager().get(request)).status, 200);
    // The wrong password holds '&' and '=' so that the logged body shows its percent-encoding,
    // wrong%26%3D.
    QCOMPARE(m_client->logIn("demo", "operator", "wrong&=").status, 401);
    QCOMPARE(m_client->get(QStringLiteral("/_control/state")).status, 200);

    const QList<RecordedRequest> log = m_simulator->requests();
    QCOMPARE(log.size(), 2); // control calls stay out of the log
    const RecordedRequest &latest = log[0];
    QCOMPARE(latest.route, SimulatedRoute::Latest);
    QCOMPARE(latest.method, QByteArray("GET"));
    QCOMPARE(latest.path, QStringLiteral("/auth/latest-services"));
    QCOMPARE(latest.query, QByteArray("datetime=2024-05-01T10:00:00.000"));
    // header lookups ignore case: "authorization" and "CONTENT-LANGUAGE" find headers that were
    // sent as Authorization and Content-Language.
    QCOMPARE(latest.header("authorization"), "Bearer " + m_token.toUtf8());
    QCOMPARE(latest.header("CONTENT-LANGUAGE"), QByteArray("ja"));
    QCOMPARE(latest.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(latest.header("Accept"), QByteArray("application/json"));
    QCOMPARE(latest.header("ngrok-skip-browser-warning"), QByteArray("true"));
    QCOMPARE(latest.status, 200);

    const RecordedRequest &login = log[1];
    QCOMPARE(login.route, SimulatedRoute::Login);
    // The body is kept exactly as sent, still form-encoded.
    QCOMPARE(login.body, QByteArray("trazely_id=demo&user_id=operator&password=wrong%26%3D"));
    QVERIFY(login.header("Authorization").isEmpty());
    QCOMPARE(login.status, 401);
    // The console line never shows the password or the token.
    QVERIFY(!login.consoleLine().contains(QStringLiteral("wrong")));
    QVERIFY(!latest.consoleLine().contains(m_token));
}

void SimulatorControlTest::requestLogOverHttp()
{
    QNetworkRequest request = m_client->request(kLatest, m_token);
    request.setRawHeader("ngrok-skip-browser-warning", "true");
    QCOMPARE(HttpTestClient::wait(m_client->manager().get(request)).status, 200);
    // A path that matches no route is logged as well, and the statuses summary counts it under
    // "other".
    QCOMPARE(m_client->get(QStringLiteral("/nowhere")).status, 404);

    // The log comes back as a JSON array in arrival order, and the Authorization header is listed
    // under the key "authorization".
    const QJsonArray log = m_client->get(QStringLiteral("/_control/requests")).json().array();
    QCOMPARE(log.size(), 2);
    const QJsonObject latest = log[0].toObject();
    QCOMPARE(latest.value("route").toString(), QStringLiteral("latest"));
    QCOMPARE(latest.value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(latest.value("path").toString(), QStringLiteral("/auth/latest-services"));
    QCOMPARE(latest.value("query").toString(), QStringLiteral("datetime=2024-05-01T10:00:00.000"));
    QCOMPARE(latest.value("status").toInt(), 200);
    const QJsonObject headers = latest.value("headers").toObject();
    QCOMPARE(headers.value("authorization").toString(), QStringLiteral("Bearer ") + m_token);
    QCOMPARE(headers.value("ngrok-skip-browser-warning").toString(), QStringLiteral("true"));
    // A request that matched no route has a null route in the JSON.
    QVERIFY(log[1].toObject().value("route").isNull());
    const QJsonObject statuses =
        m_client->get(QStringLiteral("/_control/requests/statuses")).json().object();
    // Counts are grouped by route name and then by status code, with the code written as a string
    // key.
    QCOMPARE(statuses, (QJsonObject{{"latest", QJsonObject{{"200", 1}}},
                                    {"other", QJsonObject{{"404", 1}}}}));

    // The log path answers GET and DELETE; a POST to it gets 404.
    QCOMPARE(m_client->post(QStringLiteral("/_control/requests"), {}, "application/json").status,
             404);
    QNetworkRequest clear = m_client->request(QStringLiteral("/_control/requests"));
    // DELETE empties the log, which the direct check on the simulator confirms.
    QCOMPARE(HttpTestClient::wait(m_client->manager().deleteResource(clear)).status, 200);
    QVERIFY(m_simulator->requests().isEmpty());
}

void SimulatorControlTest::controlRoutesOverHttp()
{
    // Everything an out-of-process client does, through the control routes only.
    HttpResult result =
        m_client->postJson("/_control/accounts",
                           QJsonDocument(QJsonObject{
                               {"trazely_id", "会社"}, {"user_id", "担当"}, {"password", "pw:1"}}));
    // A new account answers 201. It then signs in through the ordinary login route with non-ASCII
    // values and a password that contains a colon.
    QCOMPARE(result.status, 201);
    const QString token = m_client->tokenFor("会社", "担当", "pw:1");
    QVERIFY(!token.isEmpty());

    // The first report gives its id, end and duration. The second gives no id and no duration, and
    // its end uses a 'T' separator where the first uses a space.
    result = m_client->postJson(
        "/_control/reports",
        QJsonDocument(QJsonArray{
            QJsonObject{{"id", "C-1"}, {"end", "2024-05-01 10:05:00"}, {"duration", 90}},
            QJsonObject{{"end", "2024-05-01T10:06:00"},
                        {"car_number", "練馬 100 か 56-78"},
                        {"pdf_size_bytes", 150000}},
        }));
    QCOMPARE(result.status, 201);
    const QJsonArray added = result.json().array();
    QCOMPARE(added.size(), 2);
    // The start is derived as end minus duration in minutes, so 10:05 minus 90 minutes gives
    // 08:35.
    QCOMPARE(added[0].toObject().value("start").toString(), QStringLiteral("2024-05-01 08:35:00"));
    const QString generatedId = added[1].toObject().value("id").toString();
    QVERIFY(!generatedId.isEmpty());
    QCOMPARE(added[1].toObject().value("car_number").toString(),
             QStringLiteral("練馬 100 か 56-78"));

    // The datetime is one minute after R-1 ends, so the listing holds only the two reports added
    // above.
    const QString since = QStringLiteral("/auth/latest-services?datetime=2024-05-01T10:01:00.000");
    QJsonArray listed = m_client->get(since, token).json().array();
    QCOMPARE(listed.size(), 2);
    const QString pdfUrl = listed[1].toObject().value("url").toString();
    // The listed url is absolute, so it is requested as it stands, without the client's base
    // address.
    const HttpResult pdf =
        HttpTestClient::wait(m_client->manager().get(QNetworkRequest(QUrl(pdfUrl + kPdfQuery))));
    QCOMPARE(pdf.status, 401); // the PDF needs the token too
    QNetworkRequest withToken(QUrl(pdfUrl + kPdfQuery));
    withToken.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // pdf_size_bytes sets the size of the PDF body exactly, here 150000 bytes.
    QCOMPARE(HttpTestClient::wait(m_client->manager().get(withToken)).body.size(), 150000);

    // A fault armed over HTTP takes its status, body and delay from the JSON; the body "oops"
    // comes back as given, not wrapped in JSON.
    result = m_client->postJson(
        "/_control/faults",
        QJsonDocument(
            QJsonObject{{"route", "latest"}, {"status", 500}, {"body", "oops"}, {"delay_ms", 10}}));
    QCOMPARE(result.status, 201);
    result = m_client->get(since, token);
    QCOMPARE(result.status, 500);
    QCOMPARE(result.body, QByteArray("oops"));

    result = m_client->postJson("/_control/tokens/revoke",
                                QJsonDocument(QJsonObject{{"access_token", token}}));
    // "revoked" is the number of tokens the request revoked.
    QCOMPARE(result.json().object().value("revoked").toInt(), 1);
    QCOMPARE(m_client->get(since, token).status, 401);

    // A POST to this route issues a token without any login.
    result = m_client->post("/_control/tokens", {}, "application/json");
    QCOMPARE(result.status, 201);
    const QString issued = result.json().object().value("access_token").toString();
    QCOMPARE(m_client->get(since, issued).status, 200);

    const QJsonObject state = m_client->get("/_control/state").json().object();
    QCOMPARE(state.value("base_url").toString(), m_simulator->baseUrl().toString());
    // The three reports are R-1 from init and the two added above.
    QCOMPARE(state.value("reports").toInt(), 3);

    QCOMPARE(m_client->post("/_control/reset", {}, "application/json").status, 200);
    // A reset revokes issued tokens as well as clearing reports and the log.
    QCOMPARE(m_client->get(since, issued).status, 401);
    QVERIFY(m_simulator->reports().isEmpty());
    QCOMPARE(m_simulator->requests().size(), 1); // the 401 just above
    // Accounts stay, and numbers given out before are not given out again.
    const QString again = m_client->tokenFor("会社", "担当", "pw:1");
    QVERIFY(!again.isEmpty());
    // addReport with no fields generates an id, which must differ from the id generated before the
    // reset.
    const SimulatedReport next = m_simulator->addReport({});
    QVERIFY(next.id != generatedId);
}

void SimulatorControlTest::settingsChangeWhatIsAnswered_data()
{
    QTest::addColumn<QByteArrayList>("settings"); // posted in this order
    QTest::addColumn<SimulatedRoute>("route");
    QTest::addColumn<QByteArray>("answerEnd");

    // The expected end shows this entry's keys come back sorted, duration before id, rather than
    // in the order they were posted.
    const QByteArray extraEntry = R"({"extra_latest_entries":[{"id":7,"duration":45}]})";
    QTest::newRow("extra entry at the end of every latest answer")
        << QByteArrayList{extraEntry} << SimulatedRoute::Latest
        << QByteArray(R"(/reports/R-1/pdf"},{"duration":45,"id":7}])");
    QTest::newRow("extra entries emptied")
        << QByteArrayList{extraEntry, R"({"extra_latest_entries":[]})"} << SimulatedRoute::Latest
        << QByteArray(R"(/reports/R-1/pdf"}])");
    // With stand_in_pdf on, the body ends with a comment line after %%EOF that names the requested
    // report.
    QTest::newRow("stand-in PDF names the report asked for")
        << QByteArrayList{R"({"stand_in_pdf":true})"} << SimulatedRoute::Pdf
        << QByteArray("%%EOF\n%report R-1\n");
    // Turning the setting off again gives a body that ends at %%EOF, so the later post overrides
    // the earlier one.
    QTest::newRow("stand-in PDF off renders the report again")
        << QByteArrayList{R"({"stand_in_pdf":true})", R"({"stand_in_pdf":false})"}
        << SimulatedRoute::Pdf << QByteArray("%%EOF\n");
}

void SimulatorControlTest::settingsChangeWhatIsAnswered()
{
    QFETCH(QByteArrayList, settings);
    QFETCH(SimulatedRoute, route);
    QFETCH(QByteArray, answerEnd);

    // Each post must succeed before the next is sent, so the last setting decides the state.
    for (const QByteArray &body : std::as_const(settings))
        QCOMPARE(m_client->post("/_control/settings", body, "application/json").status, 200);
    const HttpResult result = call(route);
    QCOMPARE(result.status, 200);
    // Only the end of the answer is compared, and on failure its last 80 bytes are printed.
    QVERIFY2(result.body.endsWith(answerEnd), result.body.right(80).constData());
}

void SimulatorControlTest::controlRoutesRefuseMistakes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    QTest::newRow("body not JSON") << "/_control/faults" << QByteArray("route=login") << 400;
    QTest::newRow("unknown fault route")
        << "/_control/faults" << QByteArray(R"({"route":"pdfs"})") << 400;
    QTest::newRow("fault status out of range")
        << "/_control/faults" << QByteArray(R"({"route":"login","status":99})") << 400;
    QTest::newRow("report id as a number")
        << "/_control/reports" << QByteArray(R"([{"id":7}])") << 400;
    QTest::newRow("report end with a zone")
        << "/_control/reports" << QByteArray(R"({"end":"2024-05-01T10:00:00Z"})") << 400;
    QTest::newRow("extra entries not an array")
        << "/_control/settings" << QByteArray(R"({"extra_latest_entries":{"id":7}})") << 400;
    // Pairing the bad flag with pdf_size_bytes lets the test see that the whole body is refused,
    // because the default PDF size must then still be 0.
    QTest::newRow("stand-in PDF not true or false")
        << "/_control/settings" << QByteArray(R"({"stand_in_pdf":1,"pdf_size_bytes":5})") << 400;
    QTest::newRow("account without password")
        << "/_control/accounts" << QByteArray(R"({"trazely_id":"a","user_id":"b"})") << 400;
    // An unknown control path answers 404, and it still sends a JSON message.
    QTest::newRow("unknown control route") << "/_control/nothing" << QByteArray("{}") << 404;
}

void SimulatorControlTest::controlRoutesRefuseMistakes()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    // The report count is taken before the post, to show that a refused body adds none.
    const qsizetype reportsBefore = m_simulator->reports().size();
    const HttpResult result = m_client->post(path, body, "application/json");
    QCOMPARE(result.status, status);
    // Every refusal, whether 400 or 404, carries a non-empty message in a JSON object.
    QVERIFY(!result.json().object().value(QStringLiteral("message")).toString().isEmpty());
    QCOMPARE(m_simulator->reports().size(), reportsBefore);
    QCOMPARE(m_simulator->defaultPdfSizeBytes(), 0);       // nor any setting changed
    QCOMPARE(m_client->get(kLatest, m_token).status, 200); // no fault was armed
}

void SimulatorControlTest::demoCompletesRealisticServices()
{
    // The reset clears R-1 and the log, so the demo's reports are the only ones left.
    m_simulator->reset();
    QSignalSpy added(m_simulator.get(), &ServiceSimulator::reportAdded);
    // QTRY_VERIFY runs the event loop until reportAdded has fired at least three times.
    m_simulator->startDemo(std::chrono::milliseconds(20));
    QTRY_VERIFY(added.size() >= 3);
    m_simulator->stopDemo();
    const QString token = m_simulator->issueToken(); // the reset revoked the fixture's

    // A car number has four space-separated parts: a run of non-space characters, three digits,
    // one non-space character, then two digits, a hyphen and two digits.
    static const QRegularExpression carNumber(QStringLiteral(R"(^\S+ \d{3} \S \d{2}-\d{2}$)"));
    QSet<QString> ids;
    for (const SimulatedReport &report : m_simulator->reports()) {
        ids.insert(report.id);
        QVERIFY2(carNumber.match(report.carNumber).hasMatch(), qPrintable(report.carNumber));
        // U+3000 is the ideographic space, and every driver name must contain one.
        QVERIFY(report.driverName.contains(QChar(0x3000)));
        // start, end and durationMinutes must agree; for example, 30 minutes puts end 1800 seconds
        // after start.
        QCOMPARE(report.start.secsTo(report.end), 60 * qint64(report.durationMinutes));
        // Demo services are already completed, so none of them ends in the future.
        QVERIFY(report.end <= QDateTime::currentDateTime());
    }
    QCOMPARE(ids.size(), m_simulator->reports().size());

    // The query starts at the first report's end. Every demo report is listed, so a report ending
    // exactly at the given datetime is included.
    const QString since = QStringLiteral("/auth/latest-services?datetime=") +
                          m_simulator->reports().first().end.toString("yyyy-MM-ddTHH:mm:ss.zzz");
    QCOMPARE(m_client->get(since, token).json().array().size(), m_simulator->reports().size());
}

QTEST_MAIN(SimulatorControlTest)
#include "simulator_control_test.moc"

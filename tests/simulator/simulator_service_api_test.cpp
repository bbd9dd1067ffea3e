// The simulated service's three calls over real HTTP: login, latest services and report PDFs.

#include "http_test_client.h"
#include "pdf_reading.h"
#include "service_simulator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// A fixed local time that the listing and PDF tests place report ends around.
const QDateTime kTen(QDate(2024, 5, 1), QTime(10, 0));

// Reports with known data for the layout and listing checks.
SimulatedReport knownReport(const QString &id, const QDateTime &end)
{
    // Builds a report that lasts 75 minutes and ends at the given time. For an end of 10:00 the
    // start is 08:45, which the record and PDF tests expect as text. The car number and the driver
    // name, with its full-width space, are what those tests look for in the JSON and in the PDF.
    SimulatedReport report;
    report.id = id;
    report.carNumber = QStringLiteral("品川 300 あ 12-34");
    report.driverName = QStringLiteral("山田　太郎");
    report.end = end;
    report.start = end.addSecs(-75 * 60);
    report.durationMinutes = 75;
    return report;
}

// Builds the PDF query with bottom fixed at 0 and right at 7. arg fills the lowest placeholder
// first, so top goes to %1 and left to %2, and the defaults give
// top=5&bottom=0&left=10&right=7&scale=1.0. Scale is taken as text so that values such as "0.0" or
// "2.0" reach the service as written, where arg of a double would send "0" or "2".
QString pdfQuery(const QString &type, double left = 10, double top = 5,
                 const QString &scale = "1.0")
{
    return QStringLiteral("?top=%1&bottom=0&left=%2&right=7&scale=%3&type=%4")
        .arg(top)
        .arg(left)
        .arg(scale, type);
}

} // namespace

// Each test runs against its own simulator started in init, with a client aimed at its base URL
// and a token issued directly by the simulator, so tests that are not about login skip the login
// step.
class ServiceApiTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logIn_data();
    void logIn();
    void logInDecodesTheForm_data();
    void logInDecodesTheForm();
    void everyLoginIssuesItsOwnToken();

    void latestServicesListsReportsEndedSince_data();
    void latestServicesListsReportsEndedSince();
    void latestServicesWritesTheReportRecord();
    void latestServicesRefuses_data();
    void latestServicesRefuses();

    void pdfIsAnA4PageOfTheReport_data();
    void pdfIsAnA4PageOfTheReport();
    void pdfAppliesMarginsAndScale();
    void pdfRefuses_data();
    void pdfRefuses();
    void paddedPdfHasTheAskedSizeAndStaysValid_data();
    void paddedPdfHasTheAskedSizeAndStaysValid();

private:
    QByteArray fetchPdf(const QString &id, const QString &query);

    std::unique_ptr<ServiceSimulator> m_simulator;
    std::unique_ptr<HttpTestClient> m_client;
    // Issued by the simulator in init, so every test starts with a token the service accepts.
    QString m_token;
};

void ServiceApiTest::init()
{
    m_simulator = std::make_unique<ServiceSimulator>();
    // On failure the message carries the simulator's own error text.
    QVERIFY2(m_simulator->listen(), qPrintable(m_simulator->errorString()));
    m_simulator->addAccount(
        {QStringLiteral("demo"), QStringLiteral("operator"), QStringLiteral("demo1234")});
    // The second account puts &, =, +, % and non-ASCII text in every field, so a login only
    // succeeds if the form is decoded field by field rather than split on raw characters.
    m_simulator->addAccount({QStringLiteral("東京&運送=1"), QStringLiteral("配車 係+1"),
                             QStringLiteral("p&ss=wörd+日本 語%")});
    m_client = std::make_unique<HttpTestClient>(m_simulator->baseUrl());
    m_token = m_simulator->issueToken();
}

void ServiceApiTest::cleanup()
{
    // The client is released before the simulator it points at. Both are rebuilt by the next init,
    // so no account, report or token carries over between tests.
    m_client.reset();
    m_simulator.reset();
}

void ServiceApiTest::logIn_data()
{
    QTest::addColumn<QString>("companyId");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");

    QTest::newRow("known account") << "demo"
                                   << "operator"
                                   << "demo1234" << 200;
    QTest::newRow("&, =, + and Japanese in every field") << "東京&運送=1"
                                                         << "配車 係+1"
                                                         << "p&ss=wörd+日本 語%" << 200;
    // One character more than the known password.
    QTest::newRow("wrong password") << "demo"
                                    << "operator"
                                    << "demo12345" << 401;
    // The same letters in upper case, so passwords are compared case-sensitively.
    QTest::newRow("password in other case") << "demo"
                                            << "operator"
                                            << "DEMO1234" << 401;
    // The demo account's user and password under the other company, so the pair must exist within
    // the given company.
    QTest::newRow("user of another company") << "東京&運送=1"
                                             << "operator"
                                             << "demo1234" << 401;
    // Empty fields are answered 401 as wrong credentials, unlike the missing field in
    // logInDecodesTheForm_data, which gets 400.
    QTest::newRow("empty fields") << ""
                                  << ""
                                  << "" << 401;
}

void ServiceApiTest::logIn()
{
    QFETCH(QString, companyId);
    QFETCH(QString, userId);
    QFETCH(QString, password);
    QFETCH(int, status);

    const HttpResult result = m_client->logIn(companyId, userId, password);
    QCOMPARE(result.status, status);
    // Refusals also answer with a JSON object, so the content type and shape are checked in every
    // row.
    QVERIFY(result.contentType.startsWith("application/json"));
    QVERIFY(result.json().isObject());
    const QJsonObject answer = result.json().object();
    if (status == 200) {
        const QString token = answer.value(QStringLiteral("access_token")).toString();
        QVERIFY(!token.isEmpty());
        // A token counts as issued only if the service then accepts it on another call.
        QCOMPARE(m_client
                     ->get(QStringLiteral("/auth/latest-services?datetime=2024-05-01T10:00:00.000"),
                           token)
                     .status,
                 200);
    } else {
        // A refused login carries a message and no token field at all, not an empty one.
        QVERIFY(!answer.contains(QStringLiteral("access_token")));
        QVERIFY(answer.value(QStringLiteral("message")).isString());
    }
}

void ServiceApiTest::logInDecodesTheForm_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");

    const QByteArray form = "application/x-www-form-urlencoded";
    // The order of the fields does not matter.
    QTest::newRow("fields in another order")
        << QByteArray("password=demo1234&user_id=operator&trazely_id=demo") << form << 200;
    // A charset parameter after the media type still counts as a form.
    QTest::newRow("charset parameter")
        << QByteArray("trazely_id=demo&user_id=operator&password=demo1234")
        << form + "; charset=utf-8" << 200;
    // A raw '+' is a space in a form, so a client that leaves it unescaped sends another password.
    QTest::newRow("+ left unescaped")
        << QByteArray(
               "trazely_id=%E6%9D%B1%E4%BA%AC%26%E9%81%8B%E9%80%81%3D1&user_id=%E9%85%8D%E8%BB%8A+"
               "%E4%BF%82%2B1&password=p%26ss%3Dw%C3%B6rd+%E6%97%A5%E6%9C%AC+%E8%AA%9E%25")
        << form << 401;
    // Differs from the row before only in the password's first plus, sent here as %2B. The user
    // id's raw + is the same in both rows and decodes to a space in both.
    QTest::newRow("+ as the space it encodes")
        << QByteArray(
               "trazely_id=%E6%9D%B1%E4%BA%AC%26%E9%81%8B%E9%80%81%3D1&user_id=%E9%85%8D%E8%BB%8A+"
               "%E4%BF%82%2B1&password=p%26ss%3Dw%C3%B6rd%2B%E6%97%A5%E6%9C%AC+%E8%AA%9E%25")
        << form << 200;
    // A JSON body with the right fields is refused as an unsupported media type, 415.
    QTest::newRow("JSON instead of a form")
        << QByteArray(R"({"trazely_id":"demo","user_id":"operator","password":"demo1234"})")
        << QByteArray("application/json") << 415;
    QTest::newRow("password missing")
        << QByteArray("trazely_id=demo&user_id=operator") << form << 400;
}

void ServiceApiTest::logInDecodesTheForm()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);

    // Sends the row's body bytes and content type exactly as given.
    const HttpResult result = m_client->post(QStringLiteral("/auth/login"), body, contentType);
    QCOMPARE(result.status, status);
    const QJsonObject answer = result.json().object();
    // Success carries access_token and 401 carries message, while the 400 and 415 rows carry error
    // instead. The body is shown if that check fails.
    if (status == 200)
        QVERIFY(answer.value(QStringLiteral("access_token")).isString());
    else if (status == 401)
        QVERIFY(answer.value(QStringLiteral("message")).isString());
    else
        QVERIFY2(answer.value(QStringLiteral("error")).isString(), result.body.constData());
}

void ServiceApiTest::everyLoginIssuesItsOwnToken()
{
    const QString first = m_client->tokenFor("demo", "operator", "demo1234");
    const QString second = m_client->tokenFor("demo", "operator", "demo1234");
    QVERIFY(!first.isEmpty());
    // Two logins of one account yield distinct tokens.
    QVERIFY(first != second);

    // Revoking one token leaves the other valid, so tokens are tracked one by one, not per
    // account.
    QVERIFY(m_simulator->revokeToken(first));
    const QString latest = QStringLiteral("/auth/latest-services?datetime=2024-05-01T10:00:00.000");
    QCOMPARE(m_client->get(latest, first).status, 401);
    QCOMPARE(m_client->get(latest, second).status, 200);
}

void ServiceApiTest::latestServicesListsReportsEndedSince_data()
{
    QTest::addColumn<QString>("datetime");
    QTest::addColumn<QStringList>("ids");

    // Reports end at 09:50:00 (old), 10:00:00 (edge) and 10:00:30 (later). A report whose end
    // equals the datetime is listed, so 09:50:00 still lists old.
    QTest::newRow("before all") << "2024-05-01T09:50:00.000" << QStringList{"old", "edge", "later"};
    QTest::newRow("at an end: included")
        << "2024-05-01T10:00:00.000" << QStringList{"edge", "later"};
    QTest::newRow("a millisecond after it") << "2024-05-01T10:00:00.001" << QStringList{"later"};
    // Sub-millisecond digits count: 10:00:00.000001 is past edge's end of 10:00:00.000, so edge
    // drops out.
    QTest::newRow("a microsecond after it") << "2024-05-01T10:00:00.000001" << QStringList{"later"};
    // Six fractional digits are read as well as three. 09:59:59.999999 is before edge's end, so
    // edge stays.
    QTest::newRow("microseconds before it")
        << "2024-05-01T09:59:59.999999" << QStringList{"edge", "later"};
    // 10:01 is after later's end at 10:00:30, so the answer is an empty array.
    QTest::newRow("after all") << "2024-05-01T10:01:00.000" << QStringList{};
}

void ServiceApiTest::latestServicesListsReportsEndedSince()
{
    QFETCH(QString, datetime);
    QFETCH(QStringList, ids);

    // Added out of order: the answer lists them by end.
    m_simulator->addReport(knownReport("later", kTen.addSecs(30)));
    m_simulator->addReport(knownReport("old", kTen.addSecs(-600)));
    m_simulator->addReport(knownReport("edge", kTen));

    const HttpResult result =
        m_client->get(QStringLiteral("/auth/latest-services?datetime=") + datetime, m_token);
    QCOMPARE(result.status, 200);
    QVERIFY(result.json().isArray());
    QStringList listed;
    // Only the ids are compared, in order, which checks both which reports are chosen and their
    // sort by end.
    for (const QJsonValue &report : result.json().array())
        listed.append(report.toObject().value(QStringLiteral("id")).toString());
    QCOMPARE(listed, ids);
}

void ServiceApiTest::latestServicesWritesTheReportRecord()
{
    m_simulator->addReport(knownReport("R-7", kTen));

    // 09:00 is before R-7's end, so exactly one record comes back.
    const HttpResult result = m_client->get(
        QStringLiteral("/auth/latest-services?datetime=2024-05-01T09:00:00.000"), m_token);
    QCOMPARE(result.status, 200);
    // Compared exactly, so no charset parameter may follow, unlike the prefix check in logIn.
    QCOMPARE(result.contentType, QByteArray("application/json"));
    const QJsonArray reports = result.json().array();
    QCOMPARE(reports.size(), 1);
    // The url is absolute, built on the simulator's base URL. start and end use a space and whole
    // seconds, unlike the T and milliseconds of the query. start is 10:00 minus 75 minutes.
    const QJsonObject expected{
        {"url", QString(m_simulator->baseUrl().toString() + QStringLiteral("/reports/R-7/pdf"))},
        {"start", "2024-05-01 08:45:00"},
        {"end", "2024-05-01 10:00:00"},
        {"duration", 75},
        {"driver_name", "山田　太郎"},
        {"car_number", "品川 300 あ 12-34"},
        {"id", "R-7"},
    };
    QCOMPARE(reports.first().toObject(), expected);
    // A whole number in the JSON text, not 75.0.
    QVERIFY(result.body.contains("\"duration\":75,"));
}

void ServiceApiTest::latestServicesRefuses_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");

    const QString fine = QStringLiteral("?datetime=2024-05-01T10:00:00.000");
    // The token column names a case that latestServicesRefuses turns into the token it sends;
    // "none" leaves it empty.
    QTest::newRow("no token") << "none" << fine << 401;
    QTest::newRow("unknown token") << "unknown" << fine << 401;
    QTest::newRow("revoked token") << "revoked" << fine << 401;
    QTest::newRow("no datetime") << "valid"
                                 << "" << 422;
    // Only a local time with a T, fractional seconds and no zone is accepted. Each 422 row breaks
    // one part of that form.
    QTest::newRow("UTC designator") << "valid"
                                    << "?datetime=2024-05-01T10:00:00.000Z" << 422;
    QTest::newRow("offset") << "valid"
                            << "?datetime=2024-05-01T10:00:00.000+09:00" << 422;
    QTest::newRow("no milliseconds") << "valid"
                                     << "?datetime=2024-05-01T10:00:00" << 422;
    QTest::newRow("space instead of T") << "valid"
                                        << "?datetime=2024-05-01 10:00:00.000" << 422;
    // February 30 has the right shape but names no real day, so the date itself is checked.
    QTest::newRow("no such day") << "valid"
                                 << "?datetime=2024-02-30T10:00:00.000" << 422;
}

void ServiceApiTest::latestServicesRefuses()
{
    QFETCH(QString, token);
    QFETCH(QString, query);
    QFETCH(int, status);

    QString sent;
    if (token == u"unknown") {
        sent = QStringLiteral("not-a-token");
    } else if (token == u"revoked") {
        // A freshly issued token is revoked at once, so the simulator knows it but no longer
        // accepts it.
        sent = m_simulator->issueToken();
        m_simulator->revokeToken(sent);
    } else if (token == u"valid") {
        sent = m_token;
    }
    m_simulator->addReport(knownReport("R-1", kTen));

    const HttpResult result = m_client->get(QStringLiteral("/auth/latest-services") + query, sent);
    QCOMPARE(result.status, status);
    // Every refusal, whether 401 or 422, carries a message string.
    QVERIFY(result.json().object().value(QStringLiteral("message")).isString());
}

void ServiceApiTest::pdfIsAnA4PageOfTheReport_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QSizeF>("pageSize");

    // A4 in PDF points is 595 by 842, with digitacho turned to landscape.
    QTest::newRow("digitacho: landscape") << "digitacho" << QSizeF(842, 595);
    QTest::newRow("formal: portrait") << "formal" << QSizeF(595, 842);
}

void ServiceApiTest::pdfIsAnA4PageOfTheReport()
{
    QFETCH(QString, type);
    QFETCH(QSizeF, pageSize);

    m_simulator->addReport(knownReport("R-1", kTen));
    const HttpResult result =
        m_client->get(QStringLiteral("/reports/R-1/pdf") + pdfQuery(type), m_token);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.contentType, QByteArray("application/pdf"));
    // Header and trailer are checked without poppler; trimmed drops any line end after %%EOF.
    QVERIFY(result.body.startsWith("%PDF-"));
    QVERIFY(result.body.trimmed().endsWith("%%EOF"));
    // The media box gives the page size without a PDF reader, so this much runs even where poppler
    // is missing.
    QCOMPARE(pdfMediaBox(result.body), pageSize);

    if (!popplerAvailable())
        QSKIP("poppler-utils (pdftotext) is not installed");
    const QString text = pdfText(result.body);
    const QString normalisedDriver = QStringLiteral("山田 太郎"); // U+3000 reads as a space
    // The PDF shows the same fields as the JSON record, with the 75-minute duration written as 1
    // hour and 15 minutes.
    for (const QString &expected :
         {QStringLiteral("品川 300 あ 12-34"), normalisedDriver,
          QStringLiteral("2024-05-01 08:45:00"), QStringLiteral("2024-05-01 10:00:00"),
          QStringLiteral("1時間15分")}) {
        QVERIFY2(text.contains(expected),
                 qPrintable(expected + QStringLiteral(" not in:\n") + text));
    }
}

void ServiceApiTest::pdfAppliesMarginsAndScale()
{
    if (!popplerAvailable())
        QSKIP("poppler-utils (pdftotext) is not installed");
    m_simulator->addReport(knownReport("R-1", kTen));
    // Renders the formal PDF with the given left and top margins and scale, and returns the box of
    // the car number's first word.
    const auto carNumberWord = [this](double left, double top, const QString &scale) {
        const QList<PdfWord> words =
            pdfWords(fetchPdf("R-1", pdfQuery("formal", left, top, scale)));
        return findWord(words, QStringLiteral("品川")).box;
    };
    // The moved case adds 30 mm on the left and 20 mm on top. The doubled case keeps the margins
    // and doubles the scale.
    const QRectF plain = carNumberWord(10, 5, "1.0");
    const QRectF moved = carNumberWord(40, 25, "1.0");
    const QRectF doubled = carNumberWord(10, 5, "2.0");
    QVERIFY(!plain.isEmpty() && !moved.isEmpty() && !doubled.isEmpty());

    // 72 points per inch over 25.4 mm per inch is about 2.835, so 30 mm is about 85.0 points and
    // 20 mm about 56.7, each allowed 1 point of error.
    constexpr double pointsPerMm = 72 / 25.4;
    QCOMPARE_LT(qAbs(moved.left() - plain.left() - 30 * pointsPerMm), 1.0);
    QCOMPARE_LT(qAbs(moved.top() - plain.top() - 20 * pointsPerMm), 1.0);
    // Scaled content grows away from the corner inside the margins.
    QCOMPARE_LT(qAbs(doubled.height() / plain.height() - 2), 0.05);
    // The word's distance from the left margin's edge. With scale 2.0 the content grows from the
    // margin corner, so this distance also doubles, to within 5%.
    const double plainOffset = plain.left() - 10 * pointsPerMm;
    const double doubledOffset = doubled.left() - 10 * pointsPerMm;
    QCOMPARE_LT(qAbs(doubledOffset / plainOffset - 2), 0.05);
}

void ServiceApiTest::pdfRefuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<int>("status");

    const QString report = QStringLiteral("/reports/R-1/pdf");
    QTest::newRow("no token") << report + pdfQuery("formal") << false << 401;
    // The token is valid, but no report R-404 exists.
    QTest::newRow("unknown report") << "/reports/R-404/pdf" + pdfQuery("formal") << true << 404;
    // With no query at all the parameters are missing, so a known report still gets 422.
    QTest::newRow("no query") << report << true << 422;
    QTest::newRow("scale 0") << report + pdfQuery("formal", 10, 5, "0.0") << true << 422;
    // Margins are bare numbers; a unit suffix makes the query invalid.
    QTest::newRow("margin with unit")
        << report + "?top=5mm&bottom=0&left=10&right=7&scale=1.0&type=formal" << true << 422;
    QTest::newRow("negative margin")
        << report + "?top=-1&bottom=0&left=10&right=7&scale=1.0&type=formal" << true << 422;
    // Left and right margins add up to 190 mm.
    QTest::newRow("margins leave no room")
        << report + "?top=5&bottom=0&left=100&right=90&scale=1.0&type=formal" << true << 422;
    QTest::newRow("unknown type") << report + pdfQuery("landscape") << true << 422;
    // type takes a name only, not its index.
    QTest::newRow("type index instead of name") << report + pdfQuery("0") << true << 422;
}

void ServiceApiTest::pdfRefuses()
{
    QFETCH(QString, path);
    QFETCH(bool, withToken);
    QFETCH(int, status);

    m_simulator->addReport(knownReport("R-1", kTen));
    // Without a token an empty string is sent.
    const HttpResult result = m_client->get(path, withToken ? m_token : QString());
    QCOMPARE(result.status, status);
    QVERIFY(result.json().object().value(QStringLiteral("message")).isString());
}

void ServiceApiTest::paddedPdfHasTheAskedSizeAndStaysValid_data()
{
    QTest::addColumn<qint64>("reportSize");
    QTest::addColumn<qint64>("defaultSize");
    QTest::addColumn<qint64>("expectedSize");

    // 100 KiB asked by the report, with no default set.
    QTest::newRow("report's own size, 100 KB") << qint64(102400) << qint64(0) << qint64(102400);
    // A report size of 0 falls back to the default of 1 MiB.
    QTest::newRow("default size, 1 MB") << qint64(0) << qint64(1048576) << qint64(1048576);
    // A report's own size wins even when it is smaller than the default.
    QTest::newRow("report's size beats the default")
        << qint64(200000) << qint64(1048576) << qint64(200000);
}

void ServiceApiTest::paddedPdfHasTheAskedSizeAndStaysValid()
{
    QFETCH(qint64, reportSize);
    QFETCH(qint64, defaultSize);
    QFETCH(qint64, expectedSize);

    SimulatedReport report = knownReport("R-1", kTen);
    report.pdfSizeBytes = reportSize;
    m_simulator->addReport(report);
    m_simulator->setDefaultPdfSizeBytes(defaultSize);

    const QByteArray pdf = fetchPdf("R-1", pdfQuery("digitacho"));
    // The PDF is padded to exactly the asked byte count.
    QCOMPARE(qint64(pdf.size()), expectedSize);
    QVERIFY(pdf.startsWith("%PDF-"));
    // Padding keeps the landscape A4 page.
    QCOMPARE(pdfMediaBox(pdf), QSizeF(842, 595));

    if (!popplerAvailable())
        QSKIP("poppler-utils (pdfinfo) is not installed");
    const PdfToolResult info = runPdfTool("pdfinfo", {"{pdf}"}, pdf);
    QCOMPARE(info.exitCode, 0);
    QVERIFY2(info.errors.isEmpty(), info.errors.constData());
    // pdfinfo must read the padded file without errors and still count one page, and the car
    // number must still be extractable as text.
    QVERIFY(info.output.contains("Pages:           1"));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("品川 300 あ 12-34")));
}

// Fetches a report's PDF with the test token. Any status other than 200 yields empty bytes, so
// callers' size and content checks fail instead of reading an error body.
QByteArray ServiceApiTest::fetchPdf(const QString &id, const QString &query)
{
    const HttpResult result =
        m_client->get(QStringLiteral("/reports/") + id + QStringLiteral("/pdf") + query, m_token);
    return result.status == 200 ? result.body : QByteArray();
}

QTEST_MAIN(ServiceApiTest)
#include "simulator_service_api_test.moc"

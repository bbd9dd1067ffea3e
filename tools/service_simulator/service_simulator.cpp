/*
 * Runs the simulated service. Each HTTP request reaches handle(), which passes control paths to
 * ControlApi. For any other path it maps the path to a route, looks up an armed fault for it, and
 * builds the answer from the fault or from the normal login, latest-services or PDF logic. It then
 * adds a Date header from m_clock and appends the request to a bounded log. Reports live in
 * m_reports in insertion order, one per id. Tokens come from m_accounts: login issues them and the
 * other two routes check them.
 */
#include "service_simulator.h"

#include "control_api.h"
#include "form_encoding.h"
#include "pdf_padding.h"
#include "query_datetime.h"
#include "report_pdf.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Enough for weeks of polling; the oldest entries go first.
constexpr qsizetype kMaxRecordedRequests = 20000;

const QString kLoginPath = QStringLiteral("/auth/login");
const QString kLatestPath = QStringLiteral("/auth/latest-services");
const QString kControlPrefix = QStringLiteral("/_control/");

QString pdfReportId(const QString &path)
{
    // Matches only a single non-empty segment between "/reports/" and "/pdf". "/reports//pdf" or
    // "/reports/a/b/pdf" give an empty id, so routeOf treats them as unknown.
    static const QRegularExpression form(QStringLiteral("^/reports/([^/]+)/pdf$"));
    const QRegularExpressionMatch match = form.match(path);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Only exact matches count, so "/auth/login/" or a different letter case is an unknown route and
// answers 404.
std::optional<SimulatedRoute> routeOf(const QString &path)
{
    if (path == kLoginPath)
        return SimulatedRoute::Login;
    if (path == kLatestPath)
        return SimulatedRoute::Latest;
    if (!pdfReportId(path).isEmpty())
        return SimulatedRoute::Pdf;
    return std::nullopt;
}

HttpResponse refusal(int status, const QString &text)
{
    return HttpResponse::json(status, QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}));
}

// A status alone replaces the whole answer with a plain message of that status. A body alone keeps
// the status and headers but swaps the body, using text/plain when the fault gives no content
// type. With both, the status and body are set on normal. handle() passes an empty response
// whenever the fault has a status, so the real answer is only computed for body-only faults.
HttpResponse faultResponse(const Fault &fault, HttpResponse normal)
{
    if (fault.status) {
        normal.status = *fault.status;
        if (!fault.body)
            normal = HttpResponse::message(*fault.status, QStringLiteral("Simulated failure."));
    }
    if (fault.body) {
        normal.body = *fault.body;
        normal.contentType = fault.contentType.isEmpty()
                                 ? QByteArrayLiteral("text/plain; charset=utf-8")
                                 : fault.contentType;
    }
    return normal;
}

} // namespace

ServiceSimulator::ServiceSimulator(QObject *parent)
    : QObject(parent), m_server([this](const HttpRequest &request) { return handle(request); }),
      m_control(std::make_unique<ControlApi>(*this))
{
    // Each tick stores a report with nothing set, so filledIn supplies its id, times, car, driver
    // and duration.
    connect(&m_demoTimer, &QTimer::timeout, this, [this] { addReport(SimulatedReport{}); });
}

ServiceSimulator::~ServiceSimulator() = default;

bool ServiceSimulator::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void ServiceSimulator::close()
{
    m_server.close();
}

QUrl ServiceSimulator::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    return url;
}

void ServiceSimulator::addAccount(const SimulatedAccount &account)
{
    m_accounts.addAccount(account);
}

// Order matters: end first, then duration, then start. With neither time given and duration 90,
// end is now without milliseconds and start is 5400 s earlier. With start 09:00 and end 10:30 but
// duration -1, the duration becomes 90; an end before the start gives 0.
SimulatedReport ServiceSimulator::filledIn(SimulatedReport report)
{
    // A caller's own id does not advance the counter. The counter starts at 1001 and reset()
    // leaves it alone.
    if (report.id.isEmpty())
        report.id = QString::number(m_nextReportNumber++);
    if (!report.end.isValid()) {
        const QDateTime now = QDateTime::currentDateTime();
        // The milliseconds are cut so the stored end is a whole second, as serviceTimeText prints
        // it.
        report.end = now.addMSecs(-now.time().msec());
    }
    if (report.carNumber.isEmpty())
        report.carNumber = m_demoData.carNumber();
    if (report.driverName.isEmpty())
        report.driverName = m_demoData.driverName();
    // A negative duration means none was given (the default is -1); 0 is kept as it is.
    if (report.durationMinutes < 0) {
        report.durationMinutes = report.start.isValid()
                                     ? int(qMax<qint64>(0, report.start.secsTo(report.end) / 60))
                                     : m_demoData.tripMinutes();
    }
    if (!report.start.isValid())
        report.start = report.end.addSecs(-60 * qint64(report.durationMinutes));
    return report;
}

SimulatedReport ServiceSimulator::addReport(SimulatedReport given)
{
    const SimulatedReport report = filledIn(std::move(given));
    const auto known =
        std::find_if(m_reports.begin(), m_reports.end(),
                     [&report](const SimulatedReport &stored) { return stored.id == report.id; });
    // A replaced report keeps its position in m_reports, which decides its order among equal end
    // times in the listing. reportAdded is emitted in both cases.
    if (known != m_reports.end())
        *known = report;
    else
        m_reports.append(report);
    emit reportAdded(report);
    return report;
}

QJsonObject ServiceSimulator::reportJson(const SimulatedReport &report) const
{
    return report.toJson(baseUrl());
}

// When on, the PDF is rendered once and kept until this is turned off or reset() runs. The sample
// has an id, so filledIn does not use up a report number.
void ServiceSimulator::useStandInPdf(bool on)
{
    if (!on) {
        m_standInPdf.clear();
        return;
    }
    if (m_standInPdf.isEmpty()) {
        SimulatedReport sample;
        sample.id = QStringLiteral("stand-in");
        m_standInPdf = renderReportPdf(filledIn(sample), PdfLayout{});
    }
}

void ServiceSimulator::startDemo(std::chrono::milliseconds interval)
{
    // The interval is raised to at least 10 ms, so a zero or negative value cannot make the timer
    // fire without pause.
    m_demoTimer.start(qMax(interval, std::chrono::milliseconds(10)));
}

// Extra latest entries, the report counter, accounts, the clock and the demo timer are left
// untouched.
void ServiceSimulator::reset()
{
    m_reports.clear();
    m_accounts.revokeAll();
    m_faults.clear();
    m_requests.clear();
    m_defaultPdfSizeBytes = 0;
    m_standInPdf.clear();
}

HttpAnswer ServiceSimulator::handle(const HttpRequest &request)
{
    // Control requests return before routing, so they get no fault, no Date header and no log
    // entry.
    if (request.path.startsWith(kControlPrefix))
        return {m_control->handle(request)};

    const std::optional<SimulatedRoute> route = routeOf(request.path);
    // A fault is looked up only for a known route; unknown paths always get the plain 404.
    const std::optional<Fault> fault = route ? m_faults.take(*route) : std::nullopt;

    HttpAnswer result;
    // Precedence: drop beats status, and status beats a body-only fault. The delay below applies
    // in all three fault cases.
    if (fault && fault->drop)
        result.drop = true;
    else if (fault && fault->status)
        result.response = faultResponse(*fault, {});
    else if (fault)
        result.response = faultResponse(*fault, answer(request, route));
    else
        result.response = answer(request, route);
    if (fault)
        result.delay = fault->delay;
    result.response.headers.append({QByteArrayLiteral("Date"), httpDate(m_clock())});

    // The receive time comes from the computer's clock, not from m_clock. A dropped request is
    // logged with status 0.
    RecordedRequest record{QDateTime::currentDateTime(),
                           route,
                           request.method,
                           request.path,
                           request.query,
                           request.headers,
                           request.body,
                           result.drop ? 0 : result.response.status};
    // At 20000 entries the oldest is removed before appending, so the log never grows past
    // kMaxRecordedRequests.
    if (m_requests.size() >= kMaxRecordedRequests)
        m_requests.removeFirst();
    m_requests.append(record);
    emit requestRecorded(record);
    return result;
}

HttpResponse ServiceSimulator::answer(const HttpRequest &request,
                                      std::optional<SimulatedRoute> route)
{
    if (!route)
        return HttpResponse::message(404, QStringLiteral("Not Found."));
    // The method is checked after routing and before the handler runs, so GET /auth/login answers
    // 405, not 415. The comparison is case-sensitive, so "post" is refused too.
    const QByteArray expectedMethod = route == SimulatedRoute::Login ? "POST" : "GET";
    if (request.method != expectedMethod)
        return HttpResponse::message(405, QStringLiteral("Method Not Allowed."));
    switch (*route) {
    case SimulatedRoute::Login:
        return login(request);
    case SimulatedRoute::Latest:
        return latestServices(request);
    case SimulatedRoute::Pdf:
        return reportPdf(request);
    }
    // Reached only when route holds a value outside the three enumerators.
    return HttpResponse::message(404, QStringLiteral("Not Found."));
}

HttpResponse ServiceSimulator::login(const HttpRequest &request)
{
    // The check is a lowercase prefix match, so parameters such as "; charset=utf-8" still pass.
    const QByteArray contentType = request.header("Content-Type").toLower();
    if (!contentType.startsWith("application/x-www-form-urlencoded"))
        return refusal(415, QStringLiteral("The login form must be sent as "
                                           "application/x-www-form-urlencoded."));
    const FormFields fields = decodeForm(request.body);
    const auto companyId = formValue(fields, QStringLiteral("trazely_id"));
    const auto userId = formValue(fields, QStringLiteral("user_id"));
    const auto password = formValue(fields, QStringLiteral("password"));
    // Only missing fields give 400; fields that are present but empty go on to the credential
    // check.
    if (!companyId || !userId || !password)
        return refusal(400, QStringLiteral("The fields trazely_id, user_id and password are "
                                           "required."));
    if (!m_accounts.accepts(*companyId, *userId, *password))
        return HttpResponse::message(401, QStringLiteral("Invalid credentials."));
    // Each successful login issues a fresh token.
    return HttpResponse::json(200, QJsonDocument(QJsonObject{
                                       {QStringLiteral("access_token"), m_accounts.issueToken()},
                                       {QStringLiteral("token_type"), QStringLiteral("bearer")},
                                   }));
}

HttpResponse ServiceSimulator::latestServices(const HttpRequest &request) const
{
    if (!isAuthorised(request))
        return HttpResponse::message(401, QStringLiteral("Unauthenticated."));
    const std::optional<QString> datetime =
        formValue(decodeForm(request.query), QStringLiteral("datetime"));
    if (!datetime)
        return HttpResponse::message(422, QStringLiteral("The datetime parameter is required."));
    const std::optional<qint64> sinceMicroseconds = parseQueryDateTime(*datetime);
    if (!sinceMicroseconds) {
        return HttpResponse::message(
            422, QStringLiteral("The datetime parameter must be a local date-time such as "
                                "2024-05-01T09:59:30.000, not \"%1\".")
                     .arg(*datetime));
    }

    QList<SimulatedReport> listed;
    for (const SimulatedReport &report : m_reports) {
        // The end is converted to microseconds to compare with the parsed datetime. The bound is
        // inclusive: a report ending exactly at the given instant is listed.
        if (report.end.toMSecsSinceEpoch() * 1000 >= *sinceMicroseconds)
            listed.append(report);
    }
    // Sorts by end, oldest first, and the stable sort keeps m_reports order among equal ends. The
    // extra entries are appended after this, unsorted.
    std::stable_sort(
        listed.begin(), listed.end(),
        [](const SimulatedReport &a, const SimulatedReport &b) { return a.end < b.end; });
    QJsonArray array;
    for (const SimulatedReport &report : std::as_const(listed))
        array.append(reportJson(report));
    for (const QJsonValue &entry : m_extraLatestEntries)
        array.append(entry);
    return HttpResponse::json(200, QJsonDocument(array));
}

HttpResponse ServiceSimulator::reportPdf(const HttpRequest &request) const
{
    if (!isAuthorised(request))
        return HttpResponse::message(401, QStringLiteral("Unauthenticated."));
    const QString id = pdfReportId(request.path);
    const auto report =
        std::find_if(m_reports.cbegin(), m_reports.cend(),
                     [&id](const SimulatedReport &stored) { return stored.id == id; });
    if (report == m_reports.cend())
        return HttpResponse::message(404, QStringLiteral("Report not found."));

    // The layout is checked only after auth and the id lookup, so an unknown report answers 404
    // even when the layout is invalid.
    const auto layout = parsePdfLayout(decodeForm(request.query));
    if (const QString *error = std::get_if<QString>(&layout))
        return HttpResponse::message(422, *error);

    // The cached PDF ignores both the layout and padding. The line "%report ID" is appended after
    // the end of the file.
    if (!m_standInPdf.isEmpty()) {
        return {200, QByteArrayLiteral("application/pdf"),
                m_standInPdf + "%report " + id.toUtf8() + '\n'};
    }
    QByteArray pdf = renderReportPdf(*report, std::get<PdfLayout>(layout));
    // The report's own size wins over the default. With a report size of 0 and a default of
    // 500000, the PDF is padded to 500000; with both at 0 it goes out as rendered.
    const qint64 size = report->pdfSizeBytes > 0 ? report->pdfSizeBytes : m_defaultPdfSizeBytes;
    if (size > 0)
        pdf = padPdf(pdf, size);
    return {200, QByteArrayLiteral("application/pdf"), pdf};
}

bool ServiceSimulator::isAuthorised(const HttpRequest &request) const
{
    const QByteArray authorization = request.header("Authorization");
    // The scheme is compared without case and needs exactly one space after it; the rest is
    // trimmed before the token check. A missing header gives empty text and fails.
    if (authorization.left(7).toLower() != "bearer ")
        return false;
    return m_accounts.isValid(QString::fromLatin1(authorization.mid(7).trimmed()));
}

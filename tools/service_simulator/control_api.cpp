/*
 * Serves the simulator's control routes. handle strips the prefix, parses a POST body as JSON and
 * dispatches on method and route to helpers that read or change the wrapped simulator. Each helper
 * checks its input first and answers 400 with a message naming the bad field. Unknown routes get
 * 404, and the rest get JSON: 201 for things created, 200 otherwise. Settings and demo changes
 * answer with the same snapshot that GET state returns.
 */
#include "control_api.h"

#include "service_simulator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <variant>

namespace {

HttpResponse badRequest(const QString &text)
{
    return HttpResponse::message(400, text);
}

// With no arguments it answers 200 with an empty object.
HttpResponse ok(const QJsonObject &object = {}, int status = 200)
{
    return HttpResponse::json(status, QJsonDocument(object));
}

// "2024-05-01 09:30:00", "2024-05-01T09:30:00" or with milliseconds; local time.
QDateTime parseLocalTime(const QString &text)
{
    // A space at index 10, between date and time, becomes "T", so both written forms parse as ISO.
    // Empty or malformed text gives an invalid QDateTime, which callers reject.
    QString iso = text;
    if (iso.size() > 10 && iso[10] == u' ')
        iso[10] = u'T';
    QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // A time carrying an offset or "Z" parses with another time spec and is rejected.
    if (time.isValid() && time.timeSpec() != Qt::LocalTime)
        return {}; // a zone was given: the service's times have none
    return time;
}

// Every field is optional. Text fields must be strings, and a non-text start or end reads as empty
// and so fails the time check. A missing duration becomes -1 and a missing PDF size 0.
std::variant<SimulatedReport, QString> reportFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return QStringLiteral("A report must be a JSON object.");
    const QJsonObject object = value.toObject();
    SimulatedReport report;
    // Each pair binds a key to a pointer into report, so one loop fills all three text fields.
    for (const auto &[key, target] :
         {std::pair{QStringLiteral("id"), &report.id},
          std::pair{QStringLiteral("car_number"), &report.carNumber},
          std::pair{QStringLiteral("driver_name"), &report.driverName}}) {
        const QJsonValue field = object.value(key);
        if (field.isUndefined())
            continue;
        if (!field.isString())
            return QStringLiteral("\"%1\" must be text.").arg(key);
        *target = field.toString();
    }
    for (const auto &[key, target] : {std::pair{QStringLiteral("start"), &report.start},
                                      std::pair{QStringLiteral("end"), &report.end}}) {
        const QJsonValue field = object.value(key);
        if (field.isUndefined())
            continue;
        *target = parseLocalTime(field.toString());
        if (!target->isValid()) {
            return QStringLiteral("\"%1\" must be a local time such as 2024-05-01 09:30:00.")
                .arg(key);
        }
    }
    for (const QString &key : {QStringLiteral("duration"), QStringLiteral("pdf_size_bytes")}) {
        const QJsonValue field = object.value(key);
        // A number counts as whole when it equals its integer reading. For 2.5 that reading is 0,
        // so it is rejected.
        if (!field.isUndefined() && (!field.isDouble() || field.toDouble() < 0 ||
                                     field.toDouble() != double(field.toInteger())))
            return QStringLiteral("\"%1\" must be a whole number of at least 0.").arg(key);
    }
    report.durationMinutes = object.value(QStringLiteral("duration")).toInt(-1);
    report.pdfSizeBytes = object.value(QStringLiteral("pdf_size_bytes")).toInteger(0);
    return report;
}

// count must be at least 1, status from 100 to 599, body text and delay_ms not negative. A count
// of 1.5 reads as 0 through toInt and is rejected. A non-text content_type becomes empty, and a
// non-boolean drop becomes false.
std::variant<Fault, QString> faultFromJson(const QJsonObject &object)
{
    Fault fault;
    const QJsonValue count = object.value(QStringLiteral("count"));
    if (!count.isUndefined()) {
        if (!count.isDouble() || count.toInt(0) < 1)
            return QStringLiteral("\"count\" must be a whole number of at least 1.");
        fault.count = count.toInt();
    }
    const QJsonValue status = object.value(QStringLiteral("status"));
    if (!status.isUndefined()) {
        if (!status.isDouble() || status.toInt(0) < 100 || status.toInt(0) > 599)
            return QStringLiteral("\"status\" must be an HTTP status from 100 to 599.");
        fault.status = status.toInt();
    }
    const QJsonValue body = object.value(QStringLiteral("body"));
    if (!body.isUndefined()) {
        if (!body.isString())
            return QStringLiteral("\"body\" must be text.");
        fault.body = body.toString().toUtf8();
    }
    fault.contentType = object.value(QStringLiteral("content_type")).toString().toUtf8();
    const QJsonValue delay = object.value(QStringLiteral("delay_ms"));
    if (!delay.isUndefined()) {
        if (!delay.isDouble() || delay.toDouble() < 0)
            return QStringLiteral("\"delay_ms\" must be a number of milliseconds.");
        fault.delay = std::chrono::milliseconds(delay.toInteger());
    }
    fault.drop = object.value(QStringLiteral("drop")).toBool(false);
    return fault;
}

} // namespace

HttpResponse ControlApi::handle(const HttpRequest &request)
{
    // The route is what follows the ten-character prefix, for example "tokens/revoke".
    const QString what = request.path.mid(QStringLiteral("/_control/").size());
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";

    QJsonDocument body;
    // An empty or whitespace-only body leaves the document null. Like a JSON array, it then yields
    // an empty object, so handlers see every field as missing. Only addReports uses the document
    // itself.
    if (post && !request.body.trimmed().isEmpty()) {
        QJsonParseError error;
        body = QJsonDocument::fromJson(request.body, &error);
        if (body.isNull())
            return badRequest(QStringLiteral("The body is not JSON: ") + error.errorString());
    }
    const QJsonObject object = body.object();

    if (get && what == u"state")
        return state();
    if (post && what == u"accounts")
        return addAccount(object);
    if (post && what == u"tokens")
        return ok({{QStringLiteral("access_token"), m_simulator.issueToken()}}, 201);
    if (post && what == u"tokens/revoke")
        return revokeTokens(object);
    if (get && what == u"reports")
        return listReports();
    if (post && what == u"reports")
        return addReports(body);
    if (post && what == u"faults")
        return addFault(object);
    if (get && what == u"requests")
        return listRequests();
    if (get && what == u"requests/statuses")
        return countStatuses();
    // DELETE on requests clears the recorded requests.
    if (request.method == "DELETE" && what == u"requests") {
        m_simulator.clearRequests();
        return ok();
    }
    if (post && what == u"settings")
        return applySettings(object);
    if (post && what == u"demo")
        return setDemo(object);
    if (post && what == u"reset") {
        m_simulator.reset();
        return ok();
    }
    return HttpResponse::message(404, QStringLiteral("No control route %1 %2.")
                                          .arg(QString::fromLatin1(request.method), request.path));
}

// Reports a snapshot of the simulator. The demo interval is given in seconds, for example 2500 ms
// as 2.5, and as 0 when no demo runs.
HttpResponse ControlApi::state() const
{
    QJsonArray accounts;
    for (const SimulatedAccount &account : m_simulator.accounts()) {
        accounts.append(QJsonObject{{QStringLiteral("trazely_id"), account.companyId},
                                    {QStringLiteral("user_id"), account.userId}});
    }
    return ok({
        {QStringLiteral("base_url"), m_simulator.baseUrl().toString()},
        {QStringLiteral("accounts"), accounts},
        {QStringLiteral("reports"), int(m_simulator.reports().size())},
        {QStringLiteral("active_tokens"), m_simulator.activeTokenCount()},
        {QStringLiteral("pdf_size_bytes"), m_simulator.defaultPdfSizeBytes()},
        {QStringLiteral("extra_latest_entries"), m_simulator.extraLatestEntries()},
        {QStringLiteral("stand_in_pdf"), m_simulator.usesStandInPdf()},
        {QStringLiteral("demo_interval_seconds"),
         m_simulator.isDemoRunning() ? double(m_simulator.demoInterval().count()) / 1000 : 0.0},
    });
}

// All three fields must be text. The answer echoes both ids but never the password.
HttpResponse ControlApi::addAccount(const QJsonObject &body)
{
    const QStringList keys = {QStringLiteral("trazely_id"), QStringLiteral("user_id"),
                              QStringLiteral("password")};
    for (const QString &key : keys) {
        if (!body.value(key).isString())
            return badRequest(QStringLiteral("\"%1\" must be text.").arg(key));
    }
    m_simulator.addAccount({body.value(keys[0]).toString(), body.value(keys[1]).toString(),
                            body.value(keys[2]).toString()});
    return ok({{keys[0], body.value(keys[0])}, {keys[1], body.value(keys[1])}}, 201);
}

// Without access_token every token is revoked and the count is returned. With one, "revoked" is 1
// if it was active and 0 if not.
HttpResponse ControlApi::revokeTokens(const QJsonObject &body)
{
    const QJsonValue token = body.value(QStringLiteral("access_token"));
    if (token.isUndefined())
        return ok({{QStringLiteral("revoked"), m_simulator.revokeAllTokens()}});
    if (!token.isString())
        return badRequest(QStringLiteral("\"access_token\" must be text."));
    return ok({{QStringLiteral("revoked"), m_simulator.revokeToken(token.toString()) ? 1 : 0}});
}

HttpResponse ControlApi::listReports() const
{
    QJsonArray array;
    for (const SimulatedReport &report : m_simulator.reports()) {
        // Each report carries its PDF size in addition to the simulator's usual JSON.
        QJsonObject object = m_simulator.reportJson(report);
        object.insert(QStringLiteral("pdf_size_bytes"), report.pdfSizeBytes);
        array.append(object);
    }
    return HttpResponse::json(200, QJsonDocument(array));
}

HttpResponse ControlApi::addReports(const QJsonDocument &body)
{
    // A single object is treated as a one-element array. An empty POST body becomes one empty
    // object, which adds one report with every field at its default.
    const QJsonArray given = body.isArray() ? body.array() : QJsonArray{body.object()};
    // Check them all first, so that a mistake adds none of them.
    QList<SimulatedReport> reports;
    for (const QJsonValue &value : given) {
        auto parsed = reportFromJson(value);
        if (const QString *error = std::get_if<QString>(&parsed))
            return badRequest(*error);
        reports.append(std::get<SimulatedReport>(parsed));
    }
    QJsonArray added;
    // The answer shows each report as the simulator stored it, from addReport's result.
    for (const SimulatedReport &report : std::as_const(reports))
        added.append(m_simulator.reportJson(m_simulator.addReport(report)));
    return HttpResponse::json(201, QJsonDocument(added));
}

HttpResponse ControlApi::addFault(const QJsonObject &body)
{
    // A missing route reads as empty text before lookup.
    const auto route = routeFromName(body.value(QStringLiteral("route")).toString());
    if (!route)
        return badRequest(QStringLiteral("\"route\" must be \"login\", \"latest\" or \"pdf\"."));
    const auto fault = faultFromJson(body);
    if (const QString *error = std::get_if<QString>(&fault))
        return badRequest(*error);
    m_simulator.injectFault(*route, std::get<Fault>(fault));
    return ok({}, 201);
}

HttpResponse ControlApi::listRequests() const
{
    QJsonArray array;
    for (const RecordedRequest &request : m_simulator.requests())
        array.append(request.toJson());
    return HttpResponse::json(200, QJsonDocument(array));
}

HttpResponse ControlApi::countStatuses() const
{
    // Requests are counted per route and then per status. Requests without a route are filed under
    // "other", giving for example {"login": {"200": 2, "401": 1}}. QMap keeps both levels sorted.
    QMap<QString, QMap<int, int>> counts;
    for (const RecordedRequest &request : m_simulator.requests())
        ++counts[request.route ? routeName(*request.route) : QStringLiteral("other")]
                [request.status];
    QJsonObject byRoute;
    for (auto route = counts.cbegin(); route != counts.cend(); ++route) {
        QJsonObject byStatus;
        for (auto status = route->cbegin(); status != route->cend(); ++status)
            byStatus.insert(QString::number(status.key()), status.value());
        byRoute.insert(route.key(), byStatus);
    }
    return ok(byRoute);
}

HttpResponse ControlApi::applySettings(const QJsonObject &body)
{
    // Check them all first, so that a mistake changes nothing.
    const QJsonValue size = body.value(QStringLiteral("pdf_size_bytes"));
    if (!size.isUndefined() && (!size.isDouble() || size.toDouble() < 0))
        return badRequest(
            QStringLiteral("\"pdf_size_bytes\" must be a whole number of at least 0."));
    const QJsonValue extra = body.value(QStringLiteral("extra_latest_entries"));
    if (!extra.isUndefined() && !extra.isArray())
        return badRequest(
            QStringLiteral("\"extra_latest_entries\" must be an array; empty for none."));
    const QJsonValue standIn = body.value(QStringLiteral("stand_in_pdf"));
    if (!standIn.isUndefined() && !standIn.isBool())
        return badRequest(QStringLiteral("\"stand_in_pdf\" must be true or false."));
    // clock is parsed even when missing, but only given values are checked. Empty text parses as
    // invalid.
    const QJsonValue clock = body.value(QStringLiteral("clock"));
    const QDateTime clockSetTo = parseLocalTime(clock.toString());
    if (!clock.isUndefined() && !clockSetTo.isValid())
        return badRequest(QStringLiteral("\"clock\" must be a local time such as "
                                         "2024-05-01 09:30:00."));

    if (!size.isUndefined())
        m_simulator.setDefaultPdfSizeBytes(size.toInteger());
    if (!extra.isUndefined())
        m_simulator.setExtraLatestEntries(extra.toArray());
    if (!standIn.isUndefined())
        m_simulator.useStandInPdf(standIn.toBool());
    if (!clock.isUndefined()) {
        // Set to that moment, and moving on from there with the computer's time.
        QElapsedTimer since;
        since.start();
        m_simulator.setClock([clockSetTo, since] { return clockSetTo.addMSecs(since.elapsed()); });
    }
    return state();
}

HttpResponse ControlApi::setDemo(const QJsonObject &body)
{
    // A missing or non-numeric interval fails the isDouble check.
    const QJsonValue interval = body.value(QStringLiteral("interval_seconds"));
    if (!interval.isDouble() || interval.toDouble() < 0)
        return badRequest(
            QStringLiteral("\"interval_seconds\" must be a number; 0 stops the demo."));
    if (interval.toDouble() == 0)
        m_simulator.stopDemo();
    else
        m_simulator.startDemo(std::chrono::milliseconds(qint64(interval.toDouble() * 1000)));
    return state();
}

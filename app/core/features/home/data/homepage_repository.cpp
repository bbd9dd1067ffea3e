/*
 * Talks to the report server for the home screen. fetchReports builds the latest-services address
 * from the configured base and sends a GET. It parses the JSON list on a worker thread into
 * reports and skipped entries, then returns either the reports with the server's time or a failure
 * description; a 401 alone escapes, as SignInLost. Skipped entries are logged every time but sent
 * to error reporting once per fingerprint. getPdf streams a PDF into a DownloadedPdf under a time
 * and size limit, and reports any failure and returns none.
 */
#include "core/features/home/data/homepage_repository.h"

#include "core/platform/cells/async_value.h"
#include "core/platform/config/answer_limits.h"
#include "core/platform/config/station_config.h"
#include "core/platform/error_reporting/stack_trace.h"
#include "core/platform/http/http_date.h"
#include "core/utils/http_client.h"
#include "core/utils/sentry_helper.h"
#include "core/utils/sign_in_lost.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace {

RequestFailedError failure(const QString &message)
{
    return RequestFailedError(message);
}

struct ReadAnswer
{
    QList<Report> reports;
    QList<SkippedReportEntry> skipped;
};

// The id of an entry that could not be read, when it gave one that can be shown.
std::optional<QString> shownId(const QJsonObject &entry)
{
    const QJsonValue id = entry.value(QStringLiteral("id"));
    if (id.isString())
        return id.toString();
    if (id.isDouble())
        return QString::number(id.toDouble(), 'g', 17);
    return std::nullopt;
}

// Only an answer that is no list at all fails (the failure's text is returned); an entry that is
// no report is left out. Touches nothing but its argument, so it may run on any thread.
std::variant<ReadAnswer, QString> readReports(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A body that is not JSON fails the whole answer with the parser's message.
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("Answer is not JSON: ") + parseError.errorString();
    if (!document.isArray())
        return QStringLiteral("Answer is not a list of reports");
    ReadAnswer answer;
    const QJsonArray array = document.array();
    answer.reports.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isObject()) {
            answer.skipped.append(
                {i, array.size(), QStringLiteral("the entry is not an object"), std::nullopt});
            continue;
        }
        const QJsonObject object = element.toObject();
        try {
            // Only ReportFormatError turns an entry into a skipped one.
            answer.reports.append(Report::fromJson(object));
        } catch (const ReportFormatError &error) {
            answer.skipped.append(
                {i, array.size(), QString::fromUtf8(error.what()), shownId(object)});
        }
    }
    return answer;
}

// The failure's own text without the "Exception: " its type puts in front.
QString failureText(std::exception_ptr error)
{
    const QString text = exceptionText(error);
    const QString prefix = QStringLiteral("Exception: ");
    // Example: "Exception: Request FAILED" becomes "Request FAILED".
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QUrl latestServicesUrl(const QString &datetime)
{
    const std::optional<QString> base = StationConfig::current().baseUrl;
    // A missing or empty base address fails before any request is sent.
    if (!base || base->isEmpty())
        throw failure(QStringLiteral("BASE_URL is not configured"));
    // The datetime goes in as it stands: the server expects it without percent-encoding.
    return QUrl(QString(*base + QStringLiteral("/auth/latest-services?datetime=") + datetime),
                QUrl::StrictMode);
}

} // namespace

RequestFailedError::RequestFailedError(const QString &message, QString reportedText)
    : std::runtime_error(QString(QStringLiteral("Exception: ") + message).toStdString()),
      ReportedFailure(std::move(reportedText))
{}

HomePageRepository::HomePageRepository(std::shared_ptr<SentryHelper> sentryHelper)
    : m_sentryHelper(std::move(sentryHelper))
{}

QCoro::Task<FetchedReports> HomePageRepository::fetchReports(QString datetime)
{
    HttpClient client;
    co_await m_sentryHelper->addBreadrumb(QStringLiteral("Fetching reports from server"));
    std::optional<ReadAnswer> answer;
    std::optional<QDateTime> serverTime;
    QString statusFailure;
    std::exception_ptr error;
    StackTrace stackTrace;
    bool overListLimit = false;
    try {
        // The address is built inside the try, so a missing base becomes an ordinary failed fetch.
        const QUrl url = latestServicesUrl(datetime);
        const ApiResponse response = co_await client.get(url);
        // SignInLost is rethrown by the first catch, so of the failures inside the try it is the
        // only one that leaves this method.
        if (response.status == 401)
            throw SignInLost();
        if (response.status != 200) {
            // Set before the throw, so the returned failure names the status in plain words
            // instead of the exception's text.
            statusFailure = QStringLiteral("the server answered with HTTP status ") +
                            QString::number(response.status);
            throw RequestFailedError(QStringLiteral("Request FAILED"),
                                     answeredText(describeRoute("GET", url), response.status));
        }
        // Read on a worker thread: parsing thousands of reports would hold up the screen. The
        // future is a named local: a temporary kept across the suspension was destroyed twice in
        // GCC 12's coroutine frames.
        auto reading = QtConcurrent::run([body = response.body] { return readReports(body); });
        auto read = co_await reading;
        if (const QString *problem = std::get_if<QString>(&read))
            throw failure(*problem);
        answer = std::get<ReadAnswer>(std::move(read));
        // The server's time is taken from the answer's Date header and returned with the reports.
        serverTime = parseHttpDate(response.header("Date"));
        // How the poll went, not whom it was about: no driver or car reaches the console.
        QStringList ids;
        for (const Report &report : std::as_const(answer->reports))
            ids.append(report.id().value_or(QStringLiteral("?")));
        qInfo().noquote() << QString(
            QString::number(response.status) + QStringLiteral("! ") + QString::number(ids.size()) +
            QStringLiteral(" reports") +
            (ids.isEmpty() ? QString() : QStringLiteral(": ") + ids.join(QStringLiteral(", "))));
    } catch (const SignInLost &) {
        throw;
    } catch (const HttpTransportError &transport) {
        error = std::current_exception();
        stackTrace = StackTrace::current();
        // An answer over its size limit is flagged, so the caller can tell it from other failures.
        overListLimit = transport.tooLarge();
    } catch (...) {
        error = std::current_exception();
        stackTrace = StackTrace::current();
    }
    // answer is set only when the whole try went through, so its presence alone chooses between
    // the two results.
    if (answer) {
        FetchedReports fetched;
        fetched.reports = std::move(answer->reports);
        fetched.serverTime = serverTime;
        for (const SkippedReportEntry &entry : std::as_const(answer->skipped))
            fetched.skippedEntries.append(entry.description());
        // The skipped entries are returned as descriptions and also logged and reported before the
        // reports are returned.
        co_await reportSkippedEntries(std::move(answer->skipped));
        co_return fetched;
    }
    qWarning().noquote() << "Fetching reports from repo failed returning empty []";
    FetchedReports failed;
    // Example: a 500 answer gives "the server answered with HTTP status 500"; any other failure
    // gives the error's own text.
    failed.failure = statusFailure.isEmpty() ? failureText(error) : statusFailure;
    failed.error = error;
    failed.stackTrace = stackTrace;
    failed.overListLimit = overListLimit;
    co_return failed;
}

QCoro::Task<void> HomePageRepository::reportSkippedEntries(QList<SkippedReportEntry> entries)
{
    for (const SkippedReportEntry &entry : std::as_const(entries)) {
        qWarning().noquote() << entry.description();
        // The same bad entry comes back in answer after answer: one report says it.
        const QString fingerprint = entry.fingerprint();
        if (m_reportedSkippedEntries.contains(fingerprint))
            continue;
        // The set is cleared, not trimmed, once it reaches its bound, so an entry reported earlier
        // may be reported once more.
        if (m_reportedSkippedEntries.size() >= maxRememberedSkippedEntries)
            m_reportedSkippedEntries.clear();
        m_reportedSkippedEntries.insert(fingerprint);
        // Each new entry is sent as an error of its own, one after another.
        co_await m_sentryHelper->sendError(std::make_exception_ptr(SkippedReportEntryError(entry)),
                                           StackTrace::current());
    }
}

QCoro::Task<std::optional<PdfAnswer>> HomePageRepository::getPdf(QString address)
{
    HttpClient client;
    co_await m_sentryHelper->addBreadrumb(QStringLiteral("Getting PDF from server"));
    std::exception_ptr error;
    StackTrace stackTrace;
    try {
        ApiRequest request;
        request.url = QUrl(address, QUrl::StrictMode);
        // An address that StrictMode finds invalid, or one without a host, fails before any file
        // is made.
        if (!request.url.isValid() || request.url.host().isEmpty())
            throw failure(QStringLiteral("Not a PDF address: ") + address);
        request.totalTimeout = pdfTimeLimit;
        request.maxBodyBytes = answer_limits::pdfBytes();
        // The file is made before sending, and the body goes straight into it rather than into
        // memory.
        std::shared_ptr<DownloadedPdf> body = DownloadedPdf::create();
        request.bodyFile = &body->file();
        auto sending = client.send(std::move(request));
        const ApiResponse response = co_await sending;
        // The write is checked whatever the status; a status other than 200 is handed to the
        // caller, not failed here.
        if (!body->finishWriting())
            throw failure(QStringLiteral("The PDF could not be written to ") + body->path() +
                          QStringLiteral(": ") + body->errorString());
        co_return PdfAnswer{response.status, std::move(body)};
    } catch (...) {
        error = std::current_exception();
        stackTrace = StackTrace::current();
    }
    // Every failure, the file that cannot be made among them, is reported and then turned into
    // none; the body made for it is released when the try ends.
    co_await m_sentryHelper->sendError(error, stackTrace);
    qWarning().noquote() << "Get PDF from repo failed returning null";
    co_return std::nullopt;
}

const ObjectCell<HomePageRepository> homePageRepositoryProvider{
    [](Ref &) { return std::make_shared<HomePageRepository>(SentryHelper::instance()); }};

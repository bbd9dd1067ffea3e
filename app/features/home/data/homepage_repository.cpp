#include "features/home/data/homepage_repository.h"

#include "platform/cells/async_value.h"
#include "platform/config/dot_env.h"
#include "platform/error_reporting/stack_trace.h"
#include "utils/http_client.h"
#include "utils/sentry_helper.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

RequestFailedError failure(const QString &message)
{
    return RequestFailedError(message);
}

QList<Report> parseReports(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw failure(QStringLiteral("Answer is not JSON: ") + parseError.errorString());
    if (!document.isArray())
        throw failure(QStringLiteral("Answer is not a list of reports"));
    QList<Report> reports;
    const QJsonArray array = document.array();
    reports.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            throw failure(QStringLiteral("Answer holds an entry that is not a report"));
        reports.append(Report::fromJson(element.toObject()));
    }
    return reports;
}

QUrl latestServicesUrl(const QString &datetime)
{
    const auto base = DotEnv::instance().get(QStringLiteral("BASE_URL"));
    if (!base || base->isEmpty())
        throw failure(QStringLiteral("BASE_URL is not configured"));
    // The datetime goes in as it stands: the server expects it without percent-encoding.
    return QUrl(QString(*base + QStringLiteral("/auth/latest-services?datetime=") + datetime),
                QUrl::StrictMode);
}

} // namespace

RequestFailedError::RequestFailedError(const QString &message)
    : std::runtime_error(QString(QStringLiteral("Exception: ") + message).toStdString())
{}

HomePageRepository::HomePageRepository(std::shared_ptr<SentryHelper> sentryHelper)
    : m_sentryHelper(std::move(sentryHelper))
{}

QCoro::Task<std::optional<QList<Report>>> HomePageRepository::fetchReports(QString datetime)
{
    HttpClient client;
    co_await m_sentryHelper->addBreadrumb(QStringLiteral("Fetching reports from server"));
    std::exception_ptr error;
    StackTrace stackTrace;
    try {
        const ApiResponse response = co_await client.get(latestServicesUrl(datetime));
        if (response.status == 401)
            throw failure(QStringLiteral("401 Unauthorized: Request FAILED"));
        if (response.status != 200)
            throw failure(QStringLiteral("Request FAILED"));
        qInfo().noquote() << QString(QString::number(response.status) + QStringLiteral("! ") +
                                     QString::fromUtf8(response.body));
        co_return parseReports(response.body);
    } catch (...) {
        error = std::current_exception();
        stackTrace = StackTrace::current();
    }
    if (exceptionText(error).contains(QStringLiteral("401")))
        std::rethrow_exception(error);
    co_await m_sentryHelper->sendError(error, stackTrace);
    qWarning().noquote() << "Fetching reports from repo failed returning empty []";
    co_return std::nullopt;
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
        if (!request.url.isValid() || request.url.host().isEmpty())
            throw failure(QStringLiteral("Not a PDF address: ") + address);
        request.totalTimeout = pdfTimeLimit;
        const ApiResponse response = co_await client.send(std::move(request));
        co_return PdfAnswer{response.status, response.body};
    } catch (...) {
        error = std::current_exception();
        stackTrace = StackTrace::current();
    }
    co_await m_sentryHelper->sendError(error, stackTrace);
    qWarning().noquote() << "Get PDF from repo failed returning null";
    co_return std::nullopt;
}

const ObjectCell<HomePageRepository> homePageRepositoryProvider{
    [](Ref &) { return std::make_shared<HomePageRepository>(SentryHelper::instance()); }};

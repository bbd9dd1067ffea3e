#include "core/utils/sentry_helper.h"

#include "core/platform/error_reporting/error_reporting_log.h"
#include "core/platform/error_reporting/sentry_client.h"

SentryHelper::SentryHelper(SentryClient &client) : m_client(&client) {}

std::shared_ptr<SentryHelper> SentryHelper::instance()
{
    static const auto _instance = std::make_shared<SentryHelper>(SentryClient::instance());
    return _instance;
}

QCoro::Task<std::optional<QString>> SentryHelper::sendError(std::exception_ptr error,
                                                            StackTrace stackTrace)
{
    try {
        co_return m_client->captureError(std::move(error), stackTrace);
    } catch (...) {
        qCWarning(lcErrorReporting) << "reporting an error failed";
        co_return std::nullopt;
    }
}

QCoro::Task<void> SentryHelper::sendErrorMessage(QString message)
{
    // Taken before the first suspension, while the caller is still on the stack.
    StackTrace stackTrace = StackTrace::current();
    co_await sendError(std::make_exception_ptr(std::runtime_error(message.toStdString())),
                       std::move(stackTrace));
}

QCoro::Task<void> SentryHelper::addBreadrumb(QString message)
{
    SentryBreadcrumb breadcrumb;
    breadcrumb.message = std::move(message);
    m_client->addBreadcrumb(std::move(breadcrumb));
    co_return;
}

void SentryHelper::loadUser(const QMap<QString, QString> &user)
{
    const SentryUser scopeUser{user.value(QStringLiteral("id")),
                               user.value(QStringLiteral("username"))};
    m_client->configureScope([scopeUser](SentryScope &scope) { scope.setUser(scopeUser); });
}

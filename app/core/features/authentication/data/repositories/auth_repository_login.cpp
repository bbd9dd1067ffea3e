// The login call of AuthRepository and the details text of its failures.
#include "core/features/authentication/data/repositories/auth_repository.h"
#include "core/features/authentication/data/repositories/login_answer.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "core/platform/config/dot_env.h"
#include "core/platform/config/station_config.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/logging/secret_scrubber.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"
#include "core/utils/sentry_helper.h"
#include "core/utils/token_helper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUrl>

namespace {

// Nobody waits for it: the preference store applies its writes in order.
QCoro::Task<void> saveUserInfo(QString companyId, QString userId)
{
    QStringList userInfo;
    userInfo << companyId << userId;
    co_await Preferences::instance().save(station_settings::userInfo, userInfo);
}

QCoro::Task<void> leaveBreadcrumb(std::shared_ptr<SentryHelper> sentryHelper, QString message)
{
    co_await sentryHelper->addBreadrumb(std::move(message));
}

QString stackText(const QList<StackFrame> &frames)
{
    QStringList lines;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const StackFrame &frame = frames.at(i);
        QString line = u'#' + QString::number(i) + u' ' +
                       (frame.function.isEmpty() ? QStringLiteral("<unknown>") : frame.function);
        if (!frame.fileName.isEmpty())
            line += QString(QStringLiteral(" (") + frame.fileName + u':' +
                            QString::number(frame.line) + u')');
        lines.append(line);
    }
    return lines.join(u'\n');
}

} // namespace

QByteArray auth_repository_detail::loginFormBody(const QString &companyId, const QString &userId,
                                                 const QString &password)
{
    // Only the unreserved characters stay as they are, so "&", "=", "+" and non-ASCII letters
    // arrive as typed.
    return QByteArray("trazely_id=") + QUrl::toPercentEncoding(companyId) +
           "&user_id=" + QUrl::toPercentEncoding(userId) +
           "&password=" + QUrl::toPercentEncoding(password);
}

QCoro::Task<std::optional<SnackbarInfo>> AuthRepository::logIn(QString companyId, QString userId,
                                                               QString password)
{
    auto self = shared_from_this();
    unawaited(leaveBreadcrumb(m_sentryHelper, QStringLiteral("User logging in from server")),
              "login breadcrumb");
    // Reading the configuration before start-up loaded it is a programming fault (current()
    // throws): it is not turned into a notice.
    const std::optional<QString> baseUrl = StationConfig::current().baseUrl;
    const QString address = baseUrl.value_or(QString()) + QStringLiteral("/auth/login");

    std::optional<ApiResponse> answer;
    bool tokenNotStored = false;
    std::exception_ptr error;
    StackTrace stackTrace;
    try {
        if (!baseUrl)
            throw LoginFailedError(QStringLiteral("BASE_URL is not set"));
        ApiRequest request;
        request.method = "POST";
        request.url = QUrl(address, QUrl::StrictMode);
        if (!request.url.isValid())
            throw LoginFailedError(QStringLiteral("Not a login address: ") + address);
        request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        request.body = auth_repository_detail::loginFormBody(companyId, userId, password);
        const QString route = describeRoute(request.method, request.url);
        answer = co_await sendRequest(std::move(request));
        const QJsonObject object = parseLoginAnswer(answer->body);
        if (answer->status == 401) {
            co_return SnackbarInfo{translate(QStringLiteral("error.wrong_credentials")),
                                   SnackbarType::danger, std::nullopt};
        }
        if (object.contains(QStringLiteral("error")))
            throw LoginFailedError(QString::number(answer->status),
                                   answeredText(route, answer->status));
        const QJsonValue token = object.value(QStringLiteral("access_token"));
        // Without a token there is no sign-in, whatever the status said.
        if (!token.isString() || token.toString().isEmpty()) {
            throw LoginFailedError(
                QString(QStringLiteral("No access token in the answer (status ") +
                        QString::number(answer->status) + u')'));
        }
        // The sign-in holds only once its token is stored: a missing or locked keyring fails it
        // here, in front of the operator, instead of every fetch after it.
        try {
            co_await m_tokenHelper->save(token.toString());
        } catch (...) {
            tokenNotStored = true;
            throw LoginFailedError(QStringLiteral("The sign-in token could not be stored: ") +
                                   exceptionText(std::current_exception()));
        }
        unawaited(saveUserInfo(companyId, userId), "saving the user list");
        m_sentryHelper->loadUser(
            {{QStringLiteral("id"), companyId}, {QStringLiteral("username"), userId}});
        co_return std::nullopt;
    } catch (const ConfigNotInitializedError &) {
        throw;
    } catch (...) {
        error = std::current_exception();
        stackTrace = StackTrace::current();
    }
    // That answer holds the token: its body is not shown.
    if (tokenNotStored)
        answer->body = QByteArrayLiteral("(not shown: it holds the sign-in token)");
    co_await m_sentryHelper->sendError(error, stackTrace);
    // Named by a helper program while the window goes on drawing.
    const QList<StackFrame> frames = co_await stackTrace.frames();
    co_return SnackbarInfo{translate(QStringLiteral("error.occurred")), SnackbarType::danger,
                           _buildErrorDetails(address, answer, error, frames)};
}

QString AuthRepository::_buildErrorDetails(const QString &address,
                                           const std::optional<ApiResponse> &answer,
                                           std::exception_ptr error,
                                           const QList<StackFrame> &frames) const
{
    const QString noResponse = QStringLiteral("(no response)");
    QString body = noResponse;
    if (answer) {
        // Filtered before it is cut, so that no part of a secret is left at the cut.
        body = scrubSecrets(QString::fromUtf8(answer->body));
        if (body.size() > maxShownBodyLength)
            body = QString(body.left(maxShownBodyLength) + QStringLiteral("… (truncated)"));
    }
    // Shown on screen and copied from there: the answer may hold a token, like a log record.
    return scrubSecrets(QStringLiteral("Time: ") +
                        appClock().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                        QStringLiteral("\nPlatform: ") + QSysInfo::productType() + u' ' +
                        QSysInfo::productVersion() + QStringLiteral("\nURL: ") + address +
                        QStringLiteral("\nStatus code: ") +
                        (answer ? QString::number(answer->status) : noResponse) +
                        QStringLiteral("\nResponse body: ") + body +
                        QStringLiteral("\n\nException: ") + exceptionText(error) +
                        QStringLiteral("\n\nStack trace:\n") + stackText(frames));
}

#pragma once

#include "core/features/authentication/data/interfaces/auth_repository_interface.h"
#include "core/platform/cells/cells.h"
#include "core/platform/error_reporting/reported_failure.h"
#include "core/platform/error_reporting/stack_trace.h"
#include "core/utils/http_client.h"

#include <exception>
#include <memory>
#include <stdexcept>

class SentryHelper;
class TokenHelper;

// A login the server did not grant. The text form is "Exception: " followed by the message.
class LoginFailedError final : public std::runtime_error, public ReportedFailure
{
public:
    // Error reports show `reportedText` where it is given (the route and status of an answer).
    explicit LoginFailedError(const QString &message, QString reportedText = {});
};

// The sign-in's access to the server (the login) and to the stores.
class AuthRepository final : public AuthRepositoryInterface,
                             public std::enable_shared_from_this<AuthRepository>
{
public:
    static constexpr int maxShownBodyLength = 1000;

    AuthRepository(std::shared_ptr<SentryHelper> sentryHelper,
                   std::shared_ptr<TokenHelper> tokenHelper);

    QCoro::Task<std::optional<SnackbarInfo>> logIn(QString companyId, QString userId,
                                                   QString password) override;
    QCoro::Task<bool> isLoggedIn() override;
    QCoro::Task<SavedSignInInfo> getSavedInfo() override;
    QCoro::Task<void> logOut() override;

    // The multi-line text the operator can open and copy from a login failure's notice. Never
    // holds the password or the token: only the address, the answer and the failure.
    QString _buildErrorDetails(const QString &address, const std::optional<ApiResponse> &answer,
                               std::exception_ptr error, const QList<StackFrame> &frames) const;

private:
    std::shared_ptr<SentryHelper> m_sentryHelper;
    std::shared_ptr<TokenHelper> m_tokenHelper;
};

extern const ObjectCell<AuthRepository> authRepositoryProvider;

namespace auth_repository_detail {
// "trazely_id=…&user_id=…&password=…", every value percent-encoded as UTF-8 ("+" too).
QByteArray loginFormBody(const QString &companyId, const QString &userId, const QString &password);
} // namespace auth_repository_detail

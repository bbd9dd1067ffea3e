#pragma once

#include "core/features/authentication/domain/auth_check_state.h"
#include "core/features/session/domain/sign_in_session.h"
#include "core/platform/cells/cells.h"
#include "core/utils/service.h"
#include "core/utils/snackbar.h"

#include <optional>

// The sign-in's rules between the screens and the repository, reached through its own cell.
// Its coroutines keep it alive.
class AuthService final : public Service,
                          public SignInSession,
                          public std::enable_shared_from_this<AuthService>
{
public:
    explicit AuthService(Ref ref);

    // Loads the stored settings into their cells, then signs in; the notice of a failure.
    QCoro::Task<std::optional<SnackbarInfo>> logIn(QString companyId, QString userId,
                                                   QString password);

    // Where the station goes at start; also puts the version text into appVersionProvider.
    QCoro::Task<AuthCheckState> getState();
    // Its steps, awaited by a caller that holds the service.
    QCoro::Task<bool> isLoggedIn();
    // The stored service-running flag; false when absent.
    QCoro::Task<bool> onService();
    // Loads the stored report type and the signed-in user id into their cells.
    QCoro::Task<void> getSavedInfo();

    // Wipes the stored sign-in and settings and puts the cells of a running service back to
    // their first values; the settings the screens show keep theirs. The print run ends first.
    QCoro::Task<void> logOut(LogoutReason reason = LogoutReason::Operator) override;
};

extern const ObjectCell<AuthService> authServiceProvider;

#pragma once

#include "core/features/authentication/domain/auth_check_state.h"
#include "core/features/session/domain/session_cells.h"
#include "core/platform/cells/cells.h"
#include "core/utils/controller.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AuthService;
class HomePageService;

// The auth check's actions: what the stores say about the sign-in, and the two ways on.
class AuthController final : public Controller, public std::enable_shared_from_this<AuthController>
{
public:
    AuthController(std::shared_ptr<AuthService> authService,
                   std::shared_ptr<HomePageService> homePageService, Ref ref);

    QCoro::Task<AuthCheckState> getState();
    // The stored language flags into languageBoolListProvider.
    QCoro::Task<void> getLanguageBool();
    // The stored printing settings, delay, printer and service flag into their cells.
    QCoro::Task<void> getUserInfo();

    // Each replaces the whole route stack, through the navigator this controller was built with.
    void goToHomePage();
    void goToLogIn();

private:
    std::shared_ptr<AuthService> m_authService;
    std::shared_ptr<HomePageService> m_homePageService;
    Ref m_ref;
};

extern const ControllerCell<AuthController> authControllerProvider;
// Computed once per run: loads the language and the stored settings, then says where to go.
extern const AsyncCell<AuthCheckState> authStateProvider;

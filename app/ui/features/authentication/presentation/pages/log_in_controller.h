#pragma once

#include "core/platform/cells/cells.h"
#include "core/utils/controller.h"

#include <QCoro/QCoroTask>

#include <memory>

class AuthService;

// The login screen's action. Its cell is auto-dispose: when the screen goes, a running login
// finishes without touching the screen's state or navigating.
class LogInController final : public Controller,
                              public std::enable_shared_from_this<LogInController>
{
public:
    explicit LogInController(std::shared_ptr<AuthService> authService);

    // Loading while it runs; idle afterwards whatever it showed, failed when it raised.
    QCoro::Task<void> logIn(QString companyId, QString userId, QString password);
    void goToHomePage();

private:
    QCoro::Task<void> _logIn(QString companyId, QString userId, QString password);

    std::shared_ptr<AuthService> m_authService;
};

extern const ControllerCell<LogInController> logInControllerProvider;

// The texts of the three inputs; they start empty each time the login screen is built.
extern const TextFieldCell companyControllerProvider;
extern const TextFieldCell usernameControllerProvider;
extern const TextFieldCell passwordControllerProvider;

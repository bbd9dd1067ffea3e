/*
 * Holds the login screen's action and the text cells behind its three inputs. logIn wraps _logIn
 * and sets the controller's state to loading. It then awaits _logIn and keeps either empty data or
 * the caught error, writing it back only while the controller is alive. _logIn checks the network
 * first, then asks the auth service. It stops at a snackbar when the service returns a notice, and
 * otherwise goes to the home screen.
 */
#include "ui/features/authentication/presentation/pages/log_in_controller.h"

#include "core/features/authentication/application/auth_service.h"
#include "core/platform/l10n/localization.h"
#include "core/utils/reachability.h"
#include "core/utils/snackbar.h"
#include "ui/platform/navigation/confirmation_dialog.h"
#include "ui/platform/navigation/navigation_service.h"

const ControllerCell<LogInController> logInControllerProvider{
    [](Ref &ref) { return std::make_shared<LogInController>(ref.observe(authServiceProvider)); }};

const TextFieldCell companyControllerProvider{textFieldInitializer(QString()),
                                              CellLifetime::AutoDispose};
const TextFieldCell usernameControllerProvider{textFieldInitializer(QString()),
                                               CellLifetime::AutoDispose};
const TextFieldCell passwordControllerProvider{textFieldInitializer(QString()),
                                               CellLifetime::AutoDispose};

LogInController::LogInController(std::shared_ptr<AuthService> authService)
    : m_authService(std::move(authService))
{}

QCoro::Task<void> LogInController::logIn(QString companyId, QString userId, QString password)
{
    // Holding a shared pointer to itself keeps this controller alive across the awaits below, even
    // if its auto-dispose cell lets go of its own reference.
    auto self = shared_from_this();
    setState(AsyncVoid::loading());
    // Starts as success and stays that way whenever _logIn returns without raising, including when
    // it only showed the no-network dialog or a snackbar.
    AsyncVoid outcome = AsyncVoid::data({});
    try {
        co_await _logIn(companyId, userId, password);
    } catch (...) {
        // Every exception type is caught here, so a failure becomes the outcome and is logged
        // instead of leaving the task.
        outcome = AsyncVoid::currentError();
        qWarning().noquote() << QString(QStringLiteral("Login failed: ") + outcome.errorText());
    }
    // Once the controller is no longer alive, the outcome is dropped rather than written.
    if (isAlive())
        setState(std::move(outcome));
}

QCoro::Task<void> LogInController::_logIn(QString companyId, QString userId, QString password)
{
    // With no network the service is never called; the dialog's confirm pops the global navigator,
    // and the task returns normally, so logIn ends in data, not an error.
    if (!co_await hasNetwork()) {
        showConfirmationDialog(
            [] {
                if (const NavigatorContext navigator = globalContext())
                    navigator->pop();
            },
            translate(QStringLiteral("error.no_internet")));
        co_return;
    }
    // A returned notice is shown as a snackbar and the method stops, so the page stays on the
    // login screen.
    const std::optional<SnackbarInfo> notice =
        co_await m_authService->logIn(companyId, userId, password);
    if (notice) {
        showSnackbar(*notice);
        co_return;
    }
    // A second alive check, needed because the service call above suspended this task.
    if (isAlive())
        goToHomePage();
}

void LogInController::goToHomePage()
{
    // The page stack is cleared before home is pushed, so going back cannot return to the login
    // screen.
    if (const NavigatorContext navigator = context())
        navigator->pushNamedAndRemoveAll(QStringLiteral("/home"));
}

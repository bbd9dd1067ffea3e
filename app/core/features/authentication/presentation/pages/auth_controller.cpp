/*
 * Builds the auth check. authStateProvider runs checkSignIn, which gets the controller from
 * authControllerProvider. It then has the controller load the stored language flags, then the
 * stored settings into their cells, and only after both asks for the sign-in state. Each of the
 * controller's load methods holds the controller through shared_from_this until its coroutine
 * ends. The two navigation methods replace the route stack with the home or the login screen.
 */
#include "core/features/authentication/presentation/pages/auth_controller.h"

#include "core/features/authentication/application/auth_service.h"
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/presentation/pages/language_cells.h"
#include "core/platform/screens/screen_requests.h"

namespace {

QCoro::Task<AuthCheckState> checkSignIn(Ref ref)
{
    // The controller's cell is only read; holding the controller keeps it for the whole check.
    const std::shared_ptr<AuthController> controller = ref.read(authControllerProvider);
    co_await controller->getLanguageBool();
    co_await controller->getUserInfo();
    // The state is asked for last, after both loads have finished, so whoever acts on it finds the
    // language and settings cells already filled.
    co_return co_await controller->getState();
}

} // namespace

const ControllerCell<AuthController> authControllerProvider{[](Ref &ref) {
    return std::make_shared<AuthController>(ref.observe(authServiceProvider),
                                            ref.observe(homePageServiceProvider),
                                            Ref(ref.container()));
}};

const AsyncCell<AuthCheckState> authStateProvider{
    [](Ref ref) { return checkSignIn(Ref(ref.container())); }};

AuthController::AuthController(std::shared_ptr<AuthService> authService,
                               std::shared_ptr<HomePageService> homePageService, Ref ref)
    : m_authService(std::move(authService)), m_homePageService(std::move(homePageService)),
      m_ref(std::move(ref))
{}

QCoro::Task<AuthCheckState> AuthController::getState()
{
    // The controller holds itself across the wait, so it outlives the call even if its cell lets
    // go of it meanwhile; the other two actions do the same.
    auto self = shared_from_this();
    co_return co_await m_authService->getState();
}

QCoro::Task<void> AuthController::getLanguageBool()
{
    auto self = shared_from_this();
    co_await ::getLanguageBool(Ref(m_ref.container()));
}

QCoro::Task<void> AuthController::getUserInfo()
{
    auto self = shared_from_this();
    co_await m_homePageService->getUserInfo();
}

void AuthController::goToHomePage()
{
    ScreenRequests::current().showOnly(context(), QStringLiteral("/home"));
}

void AuthController::goToLogIn()
{
    ScreenRequests::current().showOnly(context(), QStringLiteral("/login"));
}

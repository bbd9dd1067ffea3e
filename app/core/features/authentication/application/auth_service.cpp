/*
 * Implements the sign-in service and the two cells that give it out; signInSessionProvider reads
 * authServiceProvider, so both name the same instance. Each coroutine reads its repository from a
 * cell at the time it runs. logIn, getState and logOut hold shared_from_this so the service
 * outlives their suspensions. getState chooses the start-up screen and fills the version cell,
 * getSavedInfo copies stored settings into cells, and logOut ends the run, starts the wipe and
 * resets the running-service cells.
 */
#include "core/features/authentication/application/auth_service.h"

#include "core/features/authentication/data/repositories/auth_repository.h"
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/data/homepage_repository.h"
#include "core/features/home/domain/fetch_health.h"
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/domain/report_model.h"
#include "core/features/session/domain/session_cells.h"
#include "core/utils/helper_functions.h"

const ObjectCell<AuthService> authServiceProvider{
    [](Ref &ref) { return std::make_shared<AuthService>(ref); }};
const ObjectCell<SignInSession> signInSessionProvider{
    [](Ref &ref) -> std::shared_ptr<SignInSession> { return ref.read(authServiceProvider); }};

AuthService::AuthService(Ref ref) : Service(std::move(ref)) {}

QCoro::Task<std::optional<SnackbarInfo>> AuthService::logIn(QString companyId, QString userId,
                                                            QString password)
{
    auto self = shared_from_this();
    // The user info is fetched before the repository's login is attempted, and a throw from it
    // ends logIn with that exception.
    co_await ref().read(homePageServiceProvider)->getUserInfo();
    const auto repository = ref().read(authRepositoryProvider);
    co_return co_await repository->logIn(companyId, userId, password);
}

QCoro::Task<AuthCheckState> AuthService::getState()
{
    auto self = shared_from_this();
    // Both checks run before the branch, so the service status is read even when nobody is signed
    // in.
    const bool signedIn = co_await isLoggedIn();
    // Asked even when not signed in, as the check always did.
    const bool running = co_await onService();
    // Set before the sign-in branch, so the version cell is filled on every path that gets this
    // far.
    ref().set(appVersionProvider, co_await appVersion());
    if (!signedIn)
        co_return AuthCheckState::none;
    co_await getSavedInfo();
    // Signed in and running gives onService, signed in but not running gives logIn, and not signed
    // in returned none above.
    co_return running ? AuthCheckState::onService : AuthCheckState::logIn;
}

QCoro::Task<bool> AuthService::isLoggedIn()
{
    const auto repository = ref().read(authRepositoryProvider);
    co_return co_await repository->isLoggedIn();
}

QCoro::Task<bool> AuthService::onService()
{
    const auto repository = ref().read(homePageRepositoryProvider);
    const std::optional<bool> running = co_await repository->getServiceStatus();
    // A status that is absent counts as not running.
    co_return running.value_or(false);
}

QCoro::Task<void> AuthService::getSavedInfo()
{
    const auto repository = ref().read(authRepositoryProvider);
    const SavedSignInInfo saved = co_await repository->getSavedInfo();
    const std::optional<qint64> &reportType = saved.reportTypeIndex;
    const std::optional<QStringList> &userInfo = saved.userInfo;
    // The stored qint64 is narrowed to int, and both the selected and the saved index cells get
    // the same value.
    if (reportType) {
        ref().set(selectedReportTypeIndexProvider, int(*reportType));
        ref().set(savedReportTypeIndexProvider, int(*reportType));
    }
    if (userInfo && !userInfo->isEmpty()) {
        // An empty list is ignored; a list with one entry throws out of getState or whichever
        // caller awaits this.
        if (userInfo->size() < 2)
            throw std::runtime_error("The stored user list holds fewer than two entries");
        // Entry 1 is the user id; entry 0, the company, goes into no cell here.
        ref().set(usernameProvider, std::optional<QString>(userInfo->at(1)));
    }
}

QCoro::Task<void> AuthService::logOut(LogoutReason reason)
{
    auto self = shared_from_this();
    // Before the stored account goes with the wipe: the run's pending work is told which it is.
    co_await ref().read(homePageServiceProvider)->endRun(reason == LogoutReason::Operator);
    const auto repository = ref().read(authRepositoryProvider);
    // The repository only starts the wipe, so the cells below are reset without waiting for it to
    // finish.
    co_await repository->logOut();
    ref().reset(serviceStartedProvider);
    ref().reset(reportListProvider);
    ref().reset(lastSuccessTimeProvider);
    ref().reset(showLoggerButtonProvider);
    ref().reset(fetchHealthProvider);
}

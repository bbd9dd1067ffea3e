#include "features/authentication/application/auth_service.h"

#include "features/authentication/data/repositories/auth_repository.h"
#include "features/home/domain/report_model.h"
#include "features/home/presentation/pages/homepage_controller.h"

const ObjectCell<AuthService> authServiceProvider{
    [](Ref &ref) { return std::make_shared<AuthService>(ref); }};

AuthService::AuthService(Ref ref) : Service(std::move(ref)) {}

QCoro::Task<void> AuthService::logOut()
{
    const auto repository = ref().read(authRepositoryProvider);
    co_await repository->logOut();
    ref().reset(serviceStartedProvider);
    ref().reset(reportListProvider);
    ref().reset(lastSuccessTimeProvider);
    ref().reset(showLoggerButtonProvider);
}

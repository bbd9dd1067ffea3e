#include "features/authentication/data/repositories/auth_repository.h"

#include "platform/async/unawaited.h"
#include "routing/app_router.h"
#include "utils/sentry_helper.h"
#include "utils/token_helper.h"

const ObjectCell<AuthRepository> authRepositoryProvider{[](Ref &) {
    return std::make_shared<AuthRepository>(globalContext(), SentryHelper::instance(),
                                            std::make_shared<TokenHelper>());
}};

namespace {

// Keeps the helper alive for as long as the wipe runs, whatever happens to the repository.
QCoro::Task<void> cleanCredentials(std::shared_ptr<TokenHelper> tokenHelper)
{
    co_await tokenHelper->cleanCredentials();
}

} // namespace

AuthRepository::AuthRepository(NavigatorContext context, std::shared_ptr<SentryHelper> sentryHelper,
                               std::shared_ptr<TokenHelper> tokenHelper)
    : m_context(std::move(context)), m_sentryHelper(std::move(sentryHelper)),
      m_tokenHelper(std::move(tokenHelper))
{}

QCoro::Task<bool> AuthRepository::isLoggedIn()
{
    const auto tokenHelper = m_tokenHelper;
    co_return co_await tokenHelper->isLoggedOn();
}

QCoro::Task<void> AuthRepository::logOut()
{
    // Nobody waits for the wipe: the preference store forgets its entries as soon as it starts.
    unawaited(cleanCredentials(m_tokenHelper), "wiping the stored sign-in");
    co_return;
}

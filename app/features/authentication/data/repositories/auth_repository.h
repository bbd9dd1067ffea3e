#pragma once

#include "features/authentication/data/interfaces/auth_repository_interface.h"
#include "platform/cells/cells.h"
#include "platform/navigation/navigator.h"

#include <memory>

class SentryHelper;
class TokenHelper;

// The sign-in's access to the stores (and, for the login, to the server).
class AuthRepository final : public AuthRepositoryInterface
{
public:
    AuthRepository(NavigatorContext context, std::shared_ptr<SentryHelper> sentryHelper,
                   std::shared_ptr<TokenHelper> tokenHelper);

    QCoro::Task<bool> isLoggedIn() override;
    QCoro::Task<void> logOut() override;

private:
    NavigatorContext m_context;
    std::shared_ptr<SentryHelper> m_sentryHelper;
    std::shared_ptr<TokenHelper> m_tokenHelper;
};

// Built on first read, with the navigator's context of that moment.
extern const ObjectCell<AuthRepository> authRepositoryProvider;

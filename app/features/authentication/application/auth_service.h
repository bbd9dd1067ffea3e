#pragma once

#include "platform/cells/cells.h"
#include "utils/service.h"

// The sign-in's rules between the screens and the repository, reached through its own cell.
class AuthService final : public Service
{
public:
    explicit AuthService(Ref ref);

    // Wipes the stored sign-in and settings and puts the cells of a running service back to
    // their first values; the settings the screens show keep theirs.
    QCoro::Task<void> logOut();
};

extern const ObjectCell<AuthService> authServiceProvider;

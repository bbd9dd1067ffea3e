#pragma once

#include "core/platform/cells/cells.h"

#include <QCoro/QCoroTask>

// Why the station signs out: the operator asked, or the server no longer accepts the sign-in
// (then what the station took on is kept for the next sign-in of the same account).
enum class LogoutReason
{
    Operator,
    SignInLost
};

// The sign-in as the screens after it reach it: they can end it, and know nothing of how it was
// made. The sign-in's own feature provides it.
class SignInSession
{
public:
    virtual ~SignInSession() = default;
    // Ends the print run, wipes the stored sign-in and puts the cells of a running service back
    // to their first values.
    virtual QCoro::Task<void> logOut(LogoutReason reason) = 0;
};

extern const ObjectCell<SignInSession> signInSessionProvider;

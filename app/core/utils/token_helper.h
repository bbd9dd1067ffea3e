#pragma once

#include "core/utils/personal_token.h"

#include <QCoro/QCoroTask>

#include <optional>

// The station's saved sign-in: the bearer token in the protected credential store and the
// "is_authenticated" flag in the preference store. Holds no state: every call goes to the stores
// afresh, so any number of helpers may exist at once and a token saved a moment ago is seen.
class TokenHelper final
{
public:
    // Stores a newly issued token. The writes run together; a failure is passed on once all ended,
    // and then the sign-in flag is taken back.
    QCoro::Task<void> save(QString token);
    // The stored token, or none. A token that an earlier installation left in the plain
    // preference store is moved into the protected store on the way (and still returned if the
    // move fails).
    QCoro::Task<std::optional<PersonalToken>> retrieve();
    QCoro::Task<bool> isLoggedOn();
    // Removes the token and every preference entry of the station. Never fails: each store is
    // wiped even when the other cannot be.
    QCoro::Task<void> cleanCredentials();
};

#pragma once

#include <QCoro/QCoroTask>

// What the authentication service asks of its repository: the stored sign-in and its end.
class AuthRepositoryInterface
{
public:
    virtual ~AuthRepositoryInterface() = default;

    // Whether a sign-in was saved on this station.
    virtual QCoro::Task<bool> isLoggedIn() = 0;
    // Starts wiping the token and every stored setting and returns without waiting for it.
    virtual QCoro::Task<void> logOut() = 0;
};

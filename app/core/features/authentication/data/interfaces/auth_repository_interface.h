#pragma once

#include "core/features/authentication/domain/saved_sign_in_info.h"
#include "core/utils/snackbar.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// What the authentication service asks of its repository: the login, the stored sign-in and
// its end.
class AuthRepositoryInterface
{
public:
    virtual ~AuthRepositoryInterface() = default;

    // Signs the station in with the server; nothing on success, else the notice to show.
    virtual QCoro::Task<std::optional<SnackbarInfo>> logIn(QString companyId, QString userId,
                                                           QString password) = 0;
    // Whether a sign-in was saved on this station.
    virtual QCoro::Task<bool> isLoggedIn() = 0;
    // The report type and the user the last sign-in stored.
    virtual QCoro::Task<SavedSignInInfo> getSavedInfo() = 0;
    // Starts wiping the token and every stored setting and returns without waiting for it.
    virtual QCoro::Task<void> logOut() = 0;
};

#include "core/utils/token_helper.h"

#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"

#include <QDebug>

#include <exception>
#include <functional>
#include <vector>

namespace {

QString tokenKey()
{
    return QStringLiteral("personal_token");
}

QString authenticatedKey()
{
    return station_settings::isAuthenticated.key;
}

// Waits until every task has ended, then passes on the first failure.
QCoro::Task<void> awaitAll(std::vector<QCoro::Task<void>> tasks)
{
    std::exception_ptr firstFailure;
    for (auto &task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

QCoro::Task<void> attemptQuietly(std::function<QCoro::Task<void>()> step)
{
    try {
        co_await step();
    } catch (...) {
    }
}

// The store's error texts name the entry, never its secret.
QCoro::Task<void> moveIntoProtectedStore(QString token)
{
    const QString key = tokenKey();
    try {
        co_await plugin<CredentialStorePlugin>().write(key, token);
    } catch (const std::exception &error) {
        qWarning().noquote() << "The old token entry stays in the preference store: moving it "
                                "into the credential store failed:"
                             << error.what();
        co_return;
    }
    try {
        co_await Preferences::instance().remove(key);
    } catch (const std::exception &error) {
        qWarning().noquote() << "The old token entry could not be removed from the preference "
                                "store:"
                             << error.what();
    }
}

} // namespace

QCoro::Task<void> TokenHelper::save(QString token)
{
    auto &credentials = plugin<CredentialStorePlugin>();
    auto &preferences = Preferences::instance();
    std::vector<QCoro::Task<void>> writes;
    writes.push_back(credentials.write(tokenKey(), token));
    writes.push_back(preferences.setBool(authenticatedKey(), true));
    writes.push_back(preferences.remove(tokenKey()));
    std::exception_ptr failure;
    try {
        co_await awaitAll(std::move(writes));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // No sign-in flag stays behind without its token: the next start shows the login again.
    co_await attemptQuietly([] { return Preferences::instance().remove(authenticatedKey()); });
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<PersonalToken>> TokenHelper::retrieve()
{
    const QString key = tokenKey();
    std::optional<QString> token = co_await plugin<CredentialStorePlugin>().read(key);
    if (!token) {
        auto &preferences = Preferences::instance();
        co_await preferences.reload();
        token = co_await preferences.read(station_settings::legacyToken);
        if (!token)
            co_return std::nullopt;
        co_await moveIntoProtectedStore(*token);
    }
    co_return PersonalToken::fromJson(QJsonObject{{QStringLiteral("token"), *token}});
}

QCoro::Task<bool> TokenHelper::isLoggedOn()
{
    const std::optional<bool> authenticated =
        co_await Preferences::instance().read(station_settings::isAuthenticated);
    co_return authenticated.value_or(false);
}

QCoro::Task<void> TokenHelper::cleanCredentials()
{
    auto removal =
        attemptQuietly([] { return plugin<CredentialStorePlugin>().remove(tokenKey()); });
    auto clearing = attemptQuietly([] { return Preferences::instance().clear(); });
    co_await std::move(removal);
    co_await std::move(clearing);
}

#include "core/features/authentication/data/repositories/auth_repository.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"
#include "core/utils/sentry_helper.h"
#include "core/utils/token_helper.h"

#include <QDebug>

namespace {

// Keeps the helper alive for as long as the wipe runs, whatever happens to the repository.
QCoro::Task<void> cleanCredentials(std::shared_ptr<TokenHelper> tokenHelper)
{
    co_await tokenHelper->cleanCredentials();
}

} // namespace

const ObjectCell<AuthRepository> authRepositoryProvider{[](Ref &) {
    return std::make_shared<AuthRepository>(SentryHelper::instance(),
                                            std::make_shared<TokenHelper>());
}};

LoginFailedError::LoginFailedError(const QString &message, QString reportedText)
    : std::runtime_error(QString(QStringLiteral("Exception: ") + message).toStdString()),
      ReportedFailure(std::move(reportedText))
{}

AuthRepository::AuthRepository(std::shared_ptr<SentryHelper> sentryHelper,
                               std::shared_ptr<TokenHelper> tokenHelper)
    : m_sentryHelper(std::move(sentryHelper)), m_tokenHelper(std::move(tokenHelper))
{}

QCoro::Task<bool> AuthRepository::isLoggedIn()
{
    auto self = shared_from_this();
    if (!co_await m_tokenHelper->isLoggedOn())
        co_return false;
    const QStringList userInfo =
        (co_await Preferences::instance().read(station_settings::userInfo)).value_or(QStringList());
    // A saved flag without its user list is no sign-in.
    if (userInfo.isEmpty())
        co_return false;
    if (userInfo.size() < 2) {
        // A damaged sign-in state: the login screen, whose sign-in writes it anew.
        qWarning().noquote() << "The stored user list holds fewer than two entries: it is "
                                "removed and the station signs in again";
        co_await Preferences::instance().remove(station_settings::userInfo.key);
        co_return false;
    }
    m_sentryHelper->loadUser(
        {{QStringLiteral("id"), userInfo.at(0)}, {QStringLiteral("username"), userInfo.at(1)}});
    co_return true;
}

QCoro::Task<SavedSignInInfo> AuthRepository::getSavedInfo()
{
    auto self = shared_from_this();
    Preferences &preferences = Preferences::instance();
    SavedSignInInfo saved;
    saved.reportTypeIndex = co_await preferences.read(station_settings::reportTypeIndex);
    saved.userInfo = co_await preferences.read(station_settings::userInfo);
    co_return saved;
}

QCoro::Task<void> AuthRepository::logOut()
{
    // Nobody waits for the wipe: the preference store forgets its entries as soon as it starts.
    unawaited(cleanCredentials(m_tokenHelper), "wiping the stored sign-in");
    co_return;
}

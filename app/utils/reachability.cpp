/*
 * Checks whether the station can reach the network by resolving host names through the
 * connectivity plugin and reading the connection kinds it reports. Host names come trimmed from
 * the environment file, each with a fallback: the dashboard host falls back to the host of
 * BASE_URL, and the test host falls back to a fixed default. checkInternet needs both an online
 * connection kind and a resolving test host, while hasNetwork only resolves the dashboard host.
 * Every plugin call throws MissingPluginError when no ConnectivityPlugin is registered.
 */
#include "utils/reachability.h"

#include "platform/config/dot_env.h"
#include "platform/plugins/connectivity_plugin.h"
#include "platform/plugins/plugin_registry.h"

#include <QUrl>

namespace {

const QString defaultTestHost = QStringLiteral("google.com");

// Before the environment file is loaded, this yields an empty string, so callers take their
// fallback instead of failing.
QString configured(const QString &key)
{
    if (!DotEnv::instance().isInitialized())
        return {};
    return DotEnv::instance().value(key).trimmed();
}

// The resolver answers with an empty list when the name does not resolve.
QCoro::Task<bool> resolves(QString host)
{
    // An empty host counts as unreachable at once, without looking up the plugin.
    if (host.isEmpty())
        co_return false;
    auto connectivity = PluginRegistry::instance().find<ConnectivityPlugin>();
    if (!connectivity)
        throw MissingPluginError("ConnectivityPlugin");
    const QList<QHostAddress> addresses = co_await connectivity->lookup(host);
    co_return !addresses.isEmpty() && !addresses.first().isNull();
}

} // namespace

QString dashboardHost()
{
    const QString host = configured(QStringLiteral("DASHBOARD_HOST"));
    if (!host.isEmpty())
        return host;
    // An unset BASE_URL, or one without a host, gives an empty host, which resolves() reports as
    // unreachable.
    return QUrl(configured(QStringLiteral("BASE_URL"))).host();
}

QString connectivityTestHost()
{
    const QString host = configured(QStringLiteral("CONNECTIVITY_TEST_HOST"));
    return host.isEmpty() ? defaultTestHost : host;
}

QCoro::Task<bool> hasNetwork()
{
    co_return co_await resolves(dashboardHost());
}

QCoro::Task<bool> connectivityIsOnline()
{
    auto connectivity = PluginRegistry::instance().find<ConnectivityPlugin>();
    if (!connectivity)
        throw MissingPluginError("ConnectivityPlugin");
    const QList<ConnectionKind> kinds = co_await connectivity->connectionKinds();
    if (kinds.contains(ConnectionKind::None))
        co_return false;
    // A list holding None is offline, and so is a list holding only Vpn; for example {Wifi, Vpn}
    // is online, while {Vpn} is not.
    co_return !(kinds.size() == 1 && kinds.first() == ConnectionKind::Vpn);
}

QCoro::Task<bool> checkInternet()
{
    const bool online = co_await connectivityIsOnline();
    // The lookup runs even when offline, as the operator's dialog waits for both anyway.
    const bool testHostResolves = co_await resolves(connectivityTestHost());
    co_return online &&testHostResolves;
}

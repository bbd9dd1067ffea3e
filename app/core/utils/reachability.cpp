#include "core/utils/reachability.h"

#include "core/platform/config/station_config.h"
#include "core/platform/plugins/connectivity_plugin.h"
#include "core/platform/plugins/plugin_registry.h"

#include <QUrl>

namespace {

// The resolver answers with an empty list when the name does not resolve.
QCoro::Task<bool> resolves(QString host)
{
    if (host.isEmpty())
        co_return false;
    auto connectivity = PluginRegistry::instance().find<ConnectivityPlugin>();
    if (!connectivity)
        throw MissingPluginError("ConnectivityPlugin");
    QCoro::Task<QStringList> lookup = connectivity->lookup(host);
    const QStringList addresses = co_await lookup;
    co_return !addresses.isEmpty() && !addresses.first().isEmpty();
}

} // namespace

QString dashboardHost()
{
    // Before the configuration is loaded there is no host to check.
    return StationConfig::isLoaded() ? StationConfig::current().dashboardHost : QString();
}

QString connectivityTestHost()
{
    return StationConfig::isLoaded() ? StationConfig::current().connectivityTestHost
                                     : StationConfig::defaultConnectivityTestHost;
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
    co_return !(kinds.size() == 1 && kinds.first() == ConnectionKind::Vpn);
}

QCoro::Task<bool> checkInternet()
{
    const bool online = co_await connectivityIsOnline();
    // The lookup runs even when offline, as the operator's dialog waits for both anyway.
    const bool testHostResolves = co_await resolves(connectivityTestHost());
    co_return online &&testHostResolves;
}

/*
 * Forwards both queries to the network module, which is asked for on each call, so an absent
 * module fails only at a call that needs it.
 */
#include "module_connectivity.h"

#include "connectivity_registration.h"

#include "core/platform/http/network_module.h"
#include "core/platform/plugins/plugin_registry.h"

namespace {

ConnectivityPlugin &moduleConnectivity()
{
    const LoadedNetworkModule &network = networkModule();
    if (!network.module)
        throw MissingPluginError(("ConnectivityPlugin: the network module cannot be loaded: " +
                                  network.failure.toStdString())
                                     .c_str());
    return network.module->connectivity();
}

} // namespace

QCoro::Task<QList<ConnectionKind>> ModuleConnectivity::connectionKinds()
{
    // The module's task is awaited here and its result passed on, so its failures come out of this
    // task; a missing module throws before any task is made.
    QCoro::Task<QList<ConnectionKind>> kinds = moduleConnectivity().connectionKinds();
    co_return co_await kinds;
}

QCoro::Task<QStringList> ModuleConnectivity::lookup(QString hostName)
{
    QCoro::Task<QStringList> addresses = moduleConnectivity().lookup(std::move(hostName));
    co_return co_await addresses;
}

void registerConnectivityPlugin(PluginRegistrar &registrar)
{
    registrar.provide<ConnectivityPlugin>(std::make_shared<ModuleConnectivity>());
}

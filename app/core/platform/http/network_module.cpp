/*
 * Loads the network module once, on first use, and keeps the outcome for the life of the process.
 * A load failure is logged once, and the same failure is returned to every caller.
 */
#include "core/platform/http/network_module.h"

#include "core/platform/plugins/station_module.h"

#include <QDebug>

const LoadedNetworkModule &networkModule()
{
    static const LoadedNetworkModule loaded = [] {
        const StationModuleEntry entry = loadStationModule("tarv_network", networkModuleEntryName);
        if (!entry.address) {
            qWarning().noquote() << "The network module cannot be loaded:" << entry.failure;
            return LoadedNetworkModule{nullptr, entry.failure};
        }
        return LoadedNetworkModule{reinterpret_cast<NetworkModuleEntry>(entry.address)(), {}};
    }();
    return loaded;
}

// The network module (core/platform/http/network_module.h): the HTTP exchange, the connection
// kinds and the resolver, the station's only code that links Qt's network library.

#include "http_exchange.h"
#include "system_connectivity.h"

#include "core/platform/http/network_module.h"

namespace {

class ModuleNetwork final : public NetworkModule
{
public:
    QCoro::Task<ApiResponse> exchange(ApiRequest request, ClockTimer *totalTimer) const override
    {
        return exchangeOnce(std::move(request), totalTimer);
    }

    ConnectivityPlugin &connectivity() const override { return m_connectivity; }

private:
    mutable SystemConnectivity m_connectivity;
};

} // namespace

extern "C" __attribute__((visibility("default"))) const NetworkModule *tarvNetworkModule()
{
    static const ModuleNetwork network;
    return &network;
}

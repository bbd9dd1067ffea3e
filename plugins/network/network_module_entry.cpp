// The network module (core/platform/http/network_module.h): the HTTP exchange, the connection
// kinds and the resolver, and the local socket of the single-instance question; the station's only
// code that links Qt's network library.

#include "http_exchange.h"
#include "local_answer.h"
#include "system_connectivity.h"

#include "core/platform/http/network_module.h"

namespace {

class ModuleNetwork final : public NetworkModule
{
public:
    QCoro::Task<NetworkExchangeEnd>
    exchange(NetworkExchangeRequest request,
             std::shared_ptr<NetworkExchangeHold> hold) const override
    {
        return exchangeOnce(std::move(request), std::move(hold));
    }

    ConnectivityPlugin &connectivity() const override { return m_connectivity; }

    std::unique_ptr<QObject> answerLocally(const QString &path, const QByteArray &reply,
                                           std::function<void()> onConnection,
                                           QString *error) const override
    {
        return LocalAnswer::listen(path, reply, std::move(onConnection), error);
    }

    std::optional<QByteArray> askLocally(const QString &path, int connectMs,
                                         int answerMs) const override
    {
        return askLocalAnswer(path, connectMs, answerMs);
    }

private:
    mutable SystemConnectivity m_connectivity;
};

} // namespace

extern "C" __attribute__((visibility("default"))) const NetworkModule *tarvNetworkModule()
{
    static const ModuleNetwork network;
    return &network;
}

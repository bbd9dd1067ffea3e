#include "core/platform/http/http_transport.h"

#include "core/platform/clock/clock.h"
#include "core/platform/http/network_module.h"
#include "core/platform/http/redirect_policy.h"

#include <memory>

QCoro::Task<ApiResponse> sendRequest(ApiRequest request)
{
    const LoadedNetworkModule &network = networkModule();
    if (!network.module)
        throw HttpTransportError(QNetworkReply::UnknownNetworkError,
                                 describeRequest(request) +
                                     QStringLiteral(": the station's network module cannot be "
                                                    "loaded: ") +
                                     network.failure);
    std::unique_ptr<ClockTimer> totalTimer;
    if (request.totalTimeout) {
        totalTimer = appClock().createTimer();
        totalTimer->setSingleShot(true);
        totalTimer->start(*request.totalTimeout);
    }
    for (int hop = 0;; ++hop) {
        QCoro::Task<ApiResponse> exchange = network.module->exchange(request, totalTimer.get());
        ApiResponse response = co_await exchange;
        if (!RedirectPolicy::isRedirect(response.status) || response.header("Location").isEmpty())
            co_return response;
        request = RedirectPolicy::nextHop(std::move(request), response, hop);
    }
}

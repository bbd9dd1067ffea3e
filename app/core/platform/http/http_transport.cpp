/*
 * Sends one request through the network module and follows redirects hop by hop. sendRequest loads
 * the module, starts one total-time timer shared by every hop, and loops. Each hop goes through
 * exchangeOnce, which empties the body file, ties ExchangeTimeLimits to a fresh hold, and turns
 * the module's ending into an ApiResponse or an HttpTransportError. A redirect status with a
 * Location header hands the request to RedirectPolicy::nextHop for the next hop; any other answer
 * is returned as it is.
 */
#include "core/platform/http/http_transport.h"

#include "core/platform/clock/clock.h"
#include "core/platform/config/answer_limits.h"
#include "core/platform/http/exchange_time_limits.h"
#include "core/platform/http/network_module.h"
#include "core/platform/http/redirect_policy.h"

#include <QFileDevice>

#include <memory>

namespace {

using Kind = HttpTransportError::Kind;

// One hop through the network module, held to the request's limits; the module's account of how
// it ended becomes an answer or the station's error.
QCoro::Task<ApiResponse> exchangeOnce(const NetworkModule &network, ApiRequest request,
                                      ClockTimer *totalTimer)
{
    const QString where = describeRequest(request);
    const auto failure = [&where](const QString &what) {
        return QString(where + QStringLiteral(": ") + what);
    };
    // The body of an earlier hop (a redirect's page) is not part of the answer.
    if (request.bodyFile && !(request.bodyFile->seek(0) && request.bodyFile->resize(0)))
        throw HttpTransportError(Kind::NoAnswer,
                                 failure(QStringLiteral("the file for the answer cannot be "
                                                        "emptied: ") +
                                         request.bodyFile->errorString()));
    const qint64 maxBodyBytes = request.maxBodyBytes.value_or(answer_limits::listBytes());
    auto hold = std::make_shared<NetworkExchangeHold>();
    // Built before the exchange starts, so onActivity is set on the hold before the module calls
    // it. It lives until after the co_await, and its destructor then clears the callback.
    const ExchangeTimeLimits limits(request, totalTimer, hold);
    QCoro::Task<NetworkExchangeEnd> exchange =
        network.exchange({request.method, request.url, request.headers, request.body, maxBodyBytes,
                          request.bodyFile},
                         hold);
    NetworkExchangeEnd end = co_await exchange;

    switch (end.failure) {
    case NetworkExchangeEnd::Failure::None:
        break;
    case NetworkExchangeEnd::Failure::NoAnswer:
        throw HttpTransportError(Kind::NoAnswer, failure(end.failureText));
    case NetworkExchangeEnd::Failure::TooLarge:
        throw HttpTransportError(Kind::TooLarge,
                                 failure(QStringLiteral("the answer is larger than ") +
                                         answer_limits::sizeText(maxBodyBytes)));
    case NetworkExchangeEnd::Failure::BodyNotWritten:
        throw HttpTransportError(Kind::NoAnswer,
                                 failure(QStringLiteral("the answer could not be written to ") +
                                         request.bodyFile->fileName() + QStringLiteral(": ") +
                                         end.failureText));
    // The hold's stop is called by ExchangeTimeLimits, so missedLimit names the limit that ran
    // out, for example "no answer within 5 s".
    case NetworkExchangeEnd::Failure::Stopped:
        throw HttpTransportError(Kind::TimedOut, failure(limits.missedLimit()));
    }
    co_return ApiResponse{end.status, std::move(end.body), std::move(end.headers)};
}

} // namespace

QCoro::Task<ApiResponse> sendRequest(ApiRequest request)
{
    const LoadedNetworkModule &network = networkModule();
    if (!network.module)
        throw HttpTransportError(Kind::NoAnswer,
                                 describeRequest(request) +
                                     QStringLiteral(": the station's network module cannot be "
                                                    "loaded: ") +
                                     network.failure);
    // One timer covers the whole call: each hop's limits connect to it, so a redirect does not
    // restart the total time.
    std::unique_ptr<ClockTimer> totalTimer;
    if (request.totalTimeout) {
        totalTimer = appClock().createTimer();
        totalTimer->setSingleShot(true);
        totalTimer->start(*request.totalTimeout);
    }
    for (int hop = 0;; ++hop) {
        QCoro::Task<ApiResponse> exchange =
            exchangeOnce(*network.module, request, totalTimer.get());
        ApiResponse response = co_await exchange;
        // A redirect status without a Location header is returned as an ordinary answer.
        if (!RedirectPolicy::isRedirect(response.status) || response.header("Location").isEmpty())
            co_return response;
        // The hop count goes to nextHop together with the answer. The loop itself ends only when
        // an answer is returned or something throws.
        request = RedirectPolicy::nextHop(std::move(request), response, hop);
    }
}

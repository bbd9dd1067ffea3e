#include "core/utils/http_client.h"

#include "core/platform/config/station_config.h"
#include "core/platform/http/url_origin.h"
#include "core/utils/locale.h"
#include "core/utils/token_helper.h"

#include <optional>

bool isServiceOrigin(const QUrl &url)
{
    const std::optional<QString> baseUrl = StationConfig::current().baseUrl;
    return baseUrl && sameOrigin(url, QUrl(*baseUrl));
}

QCoro::Task<ApiResponse> HttpClient::send(ApiRequest request)
{
    ApiRequest stamped = co_await headersForRequest(std::move(request));
    co_return co_await sendRequest(std::move(stamped));
}

QCoro::Task<ApiResponse> HttpClient::get(QUrl url)
{
    ApiRequest request;
    request.url = std::move(url);
    co_return co_await send(std::move(request));
}

QCoro::Task<ApiRequest> HttpClient::headersForRequest(ApiRequest request)
{
    // The token is read afresh for each request (a login a moment ago counts) and only for the
    // service itself: any other address gets no "Authorization" at all.
    std::optional<PersonalToken> token;
    if (isServiceOrigin(request.url))
        token = co_await TokenHelper().retrieve();
    const QString language = co_await getLocale();

    if (token)
        request.setHeader("Authorization", token->toString().toUtf8());
    else
        request.removeHeader("Authorization");
    request.setHeader("Content-Language", language.toUtf8());
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Accept", "application/json");
    request.setHeader("ngrok-skip-browser-warning", "true");
    co_return request;
}

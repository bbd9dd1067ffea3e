#pragma once

#include "core/platform/http/api_request.h"
#include "core/platform/http/api_response.h"
#include "core/platform/http/http_transport.h"
#include "core/platform/http/http_transport_error.h"

#include <QCoro/QCoroTask>
#include <QUrl>

// The request client of the signed-in station: stamps every request with the standard headers
// (the bearer token read afresh, the language code, the JSON headers) and sends it through the
// transport (http_transport.h). The bearer token only goes to the origin of BASE_URL and never
// follows a redirect to another origin. Holds no state between requests; make one per request.
class HttpClient final
{
public:
    QCoro::Task<ApiResponse> send(ApiRequest request);
    QCoro::Task<ApiResponse> get(QUrl url);
    // Writes the standard headers into the request and hands it back.
    QCoro::Task<ApiRequest> headersForRequest(ApiRequest request);
};

// Whether the url has the scheme, host and port of BASE_URL: the only place the token may go.
bool isServiceOrigin(const QUrl &url);

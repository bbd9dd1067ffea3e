#pragma once

#include "core/platform/http/api_request.h"
#include "core/platform/http/api_response.h"
#include "core/platform/http/http_transport_error.h"

#include <QCoro/QCoroTask>

// Sends a request as it is, with the station's time limits; shared by HttpClient and the login.
// Redirects are followed (at most a few hops, never from https to http); a hop to another origin
// goes without "Authorization". HTTP error statuses are answers, not failures.
QCoro::Task<ApiResponse> sendRequest(ApiRequest request);

#pragma once

#include "core/platform/http/api_request.h"
#include "core/platform/http/api_response.h"

// Which redirects the station follows, and how the request changes on the way: at most a few
// hops, never from https to http, and the bearer token stays with the origin it was meant for.
class RedirectPolicy final
{
public:
    static constexpr int maxRedirects = 10;

    static bool isRedirect(int status);
    // The request for the hop after `hop` earlier ones, or a HttpTransportError when the hop must
    // not be taken.
    static ApiRequest nextHop(ApiRequest request, const ApiResponse &redirect, int hop);
};

/*
 * Decides whether a status is a redirect and builds the request for the next hop. nextHop throws
 * HttpTransportError when the hop count is used up, when Location resolves to a non-http(s) url,
 * or when the redirect would go from https to http. Otherwise it drops Authorization across
 * origins and rewrites the method as the status requires.
 */
#include "core/platform/http/redirect_policy.h"

#include "core/platform/http/http_transport_error.h"
#include "core/platform/http/url_origin.h"

bool RedirectPolicy::isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

ApiRequest RedirectPolicy::nextHop(ApiRequest request, const ApiResponse &redirect, int hop)
{
    const QString where = describeRequest(request);
    // `hop` counts earlier hops, so hops 0 to 9 pass and the eleventh redirect throws.
    if (hop >= maxRedirects)
        throw HttpTransportError(
            HttpTransportError::Kind::BadRedirect,
            QString(where + QStringLiteral(": more than %1 redirects").arg(maxRedirects)));
    // A relative Location such as "/next" resolves against the current url and keeps its scheme,
    // host and port.
    const QUrl target = request.url.resolved(QUrl::fromEncoded(redirect.header("Location")));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw HttpTransportError(
            HttpTransportError::Kind::BadRedirect,
            QString(where + QStringLiteral(": redirected to an unusable address")));
    if (request.url.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
        throw HttpTransportError(
            HttpTransportError::Kind::BadRedirect,
            QString(where + QStringLiteral(": refused a redirect from https to http")));

    // The bearer token belongs to the origin it was addressed to.
    if (!sameOrigin(target, request.url))
        request.removeHeader("Authorization");
    // Example: a POST answered with 302 goes on as a GET without a body, a PUT with 302 keeps its
    // method, and 303 turns everything but HEAD into GET.
    const bool becomesGet =
        (redirect.status == 303 && request.method != "HEAD") ||
        ((redirect.status == 301 || redirect.status == 302) && request.method == "POST");
    if (becomesGet) {
        request.method = "GET";
        request.body.clear();
    }
    request.url = target;
    return request;
}

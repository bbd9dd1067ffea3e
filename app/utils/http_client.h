#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFileDevice>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>

// One request as the station sends it. Header names are matched without regard to case.
// (Named Api* so that nothing clashes with the HTTP records of a server in the same program.)
struct ApiRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A transfer that receives no bytes for this long fails (a hung server must not stall us).
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
    // A limit on the whole exchange, redirects included, so that an answer dripping in slowly
    // ends too. None leaves only the idle limit.
    std::optional<std::chrono::milliseconds> totalTimeout{std::chrono::seconds(60)};
    // The most bytes of body the answer may have; none means answer_limits::listBytes(). A larger
    // answer, announced by Content-Length or received, fails the call: nothing of the announced
    // size is allocated.
    std::optional<qint64> maxBodyBytes;
    // When set, the body is written into this open file as it arrives (ApiResponse::body stays
    // empty), so that memory does not grow with the answer. The caller keeps the file open until
    // the call ends; each redirect hop starts it afresh.
    QFileDevice *bodyFile = nullptr;

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // Replaces every header of that name, in any case. A value with a line break or NUL (which
    // would smuggle in other headers) throws std::invalid_argument naming the header, not the
    // value.
    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);
};

// The answer of the server, whatever its status.
struct ApiResponse
{
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray &name) const;
};

// The request did not get an answer: refused, dropped, timed out, too large, aborted, redirected
// badly.
class HttpTransportError final : public std::runtime_error
{
public:
    HttpTransportError(QNetworkReply::NetworkError code, const QString &message);
    // The answer was larger than the request's maxBodyBytes.
    static HttpTransportError oversize(const QString &message);
    QNetworkReply::NetworkError code() const { return m_code; }
    bool timedOut() const;
    bool tooLarge() const { return m_tooLarge; }

private:
    QNetworkReply::NetworkError m_code;
    bool m_tooLarge = false;
};

// The request client of the signed-in station: stamps every request with the standard headers
// (the bearer token read afresh, the language code, the JSON headers) and sends it. The bearer
// token only goes to the origin of BASE_URL and never follows a redirect to another origin.
// Holds no state between requests; make one per request.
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

// Sends a request as it is, with the station's time limits; shared by HttpClient and the login.
// Redirects are followed (at most a few hops, never from https to http); a hop to another origin
// goes without "Authorization". HTTP error statuses are answers, not failures.
QCoro::Task<ApiResponse> sendRequest(ApiRequest request);

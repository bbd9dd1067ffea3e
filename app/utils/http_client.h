#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>

// One request as the station sends it. Header names are matched without regard to case.
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A transfer that receives no bytes for this long fails (a hung server must not stall us).
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
    // A limit on the whole exchange, when the caller has one.
    std::optional<std::chrono::milliseconds> totalTimeout;

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    void setHeader(const QByteArray &name, const QByteArray &value); // replaces, any case
};

// The answer of the server, whatever its status.
struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The request did not get an answer: refused, dropped, timed out, aborted.
class HttpTransportError final : public std::runtime_error
{
public:
    HttpTransportError(QNetworkReply::NetworkError code, const QString &message);
    QNetworkReply::NetworkError code() const { return m_code; }
    bool timedOut() const;

private:
    QNetworkReply::NetworkError m_code;
};

// The request client of the signed-in station: stamps every request with the standard headers
// (the bearer token read afresh, the language code, the JSON headers) and sends it. The bearer
// token only goes to the origin of BASE_URL and never follows a redirect to another origin.
// Holds no state between requests; make one per request.
class HttpClient final
{
public:
    HttpClient();

    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(QUrl url);
    // Writes the standard headers into the request and hands it back.
    QCoro::Task<HttpRequest> headersForRequest(HttpRequest request);
};

// Sends a request as it is, with the station's time limits; shared by HttpClient and the login.
QCoro::Task<HttpResponse> sendRequest(HttpRequest request);

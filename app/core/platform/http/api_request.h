#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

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

// "GET http://host/path": what the messages say a failure was about (never a header).
QString describeRequest(const ApiRequest &request);
// "GET /path": the route alone, as error reports name it. Without host, query or fragment, which
// may carry signatures or change with every call.
QString describeRoute(const QByteArray &method, const QUrl &url);

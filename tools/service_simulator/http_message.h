#pragma once

// The plain HTTP/1.1 request and answer records that the simulator's small server exchanges with
// its request handler.

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <chrono>
#include <utility>

using HttpHeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method;
    QString path;     // percent-decoded
    QByteArray query; // as sent, without the leading '?'
    HttpHeaderList headers;
    QByteArray body;

    // The first header of that name, compared without regard to letter case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    // Sent after the content type, before the length.
    HttpHeaderList headers{};

    static HttpResponse json(int status, const QJsonDocument &document);
    // {"message": text}, the shape of every error answer of the service.
    static HttpResponse message(int status, const QString &text);
};

// What the handler decides for one request: an answer, possibly held back for a while, or a
// connection closed without any answer.
struct HttpAnswer
{
    HttpResponse response;
    std::chrono::milliseconds delay{0};
    bool drop = false;
};

QByteArray reasonPhrase(int status);

// The moment as an HTTP date: "Wed, 01 May 2024 07:00:00 GMT".
QByteArray httpDate(const QDateTime &moment);

/*
 * Header lookups scan the list in order and compare names without regard to letter case, and every
 * JSON answer is built through json, so it carries the application/json type and compact text.
 */
#include "http_message.h"

#include <QJsonObject>
#include <QLocale>

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    // A missing header and a header sent with an empty value both give an empty array; hasHeader
    // tells them apart.
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

HttpResponse HttpResponse::json(int status, const QJsonDocument &document)
{
    return {status, QByteArrayLiteral("application/json"), document.toJson(QJsonDocument::Compact)};
}

HttpResponse HttpResponse::message(int status, const QString &text)
{
    return json(status, QJsonDocument(QJsonObject{{QStringLiteral("message"), text}}));
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        // Unlisted codes get a generic phrase by class: 418 gives "Client Error" and 302 gives
        // "Status".
        return status >= 500 ? "Server Error" : status >= 400 ? "Client Error" : "Status";
    }
}

QByteArray httpDate(const QDateTime &moment)
{
    // The C locale keeps day and month names in English, as HTTP dates require, whatever the
    // system locale is.
    return QLocale::c()
        .toString(moment.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
        .toLatin1();
}

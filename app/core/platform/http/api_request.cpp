/*
 * Header access for ApiRequest, plus the one-line names that failures and error reports give a
 * request. Every name comparison goes through sameHeaderName, so case never matters.
 */
#include "core/platform/http/api_request.h"

#include "core/platform/http/http_header_lookup.h"

#include <stdexcept>

QByteArray ApiRequest::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

bool ApiRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers)
        if (sameHeaderName(header.first, name))
            return true;
    return false;
}

void ApiRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Checked before anything is removed, so a refused value leaves the old header in place.
    if (value.contains('\r') || value.contains('\n') || value.contains('\0'))
        throw std::invalid_argument("The value of the header \"" + name.toStdString() +
                                    "\" holds a line break or NUL and cannot be sent");
    // Removing first leaves one header of that name, appended at the end, whatever case the old
    // ones used.
    removeHeader(name);
    headers.append({name, value});
}

void ApiRequest::removeHeader(const QByteArray &name)
{
    headers.removeIf([&name](const auto &header) { return sameHeaderName(header.first, name); });
}

QString describeRequest(const ApiRequest &request)
{
    return QString(QString::fromLatin1(request.method) + u' ' +
                   request.url.toDisplayString(QUrl::RemoveUserInfo));
}

QString describeRoute(const QByteArray &method, const QUrl &url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    return QString(QString::fromLatin1(method) + u' ' +
                   (path.isEmpty() ? QStringLiteral("/") : path));
}

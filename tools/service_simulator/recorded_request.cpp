/*
 * Turns one recorded request into the forms that tests and the console read. These are a
 * case-insensitive header lookup, a JSON object holding every field, and a single console line.
 * The console line shows a login's company and user ids from its form body, but never its password
 * or the bearer token.
 */
#include "recorded_request.h"

#include "form_encoding.h"

#include <QJsonArray>

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // The scan runs in list order, so with repeated headers the first match wins. A missing header
    // gives an empty array, the same as a header that is present with an empty value.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonObject RecordedRequest::toJson() const
{
    QJsonArray headerList;
    QJsonObject headerMap;
    for (const auto &[key, value] : headers) {
        const QString name = QString::fromLatin1(key);
        const QString text = QString::fromUtf8(value);
        headerList.append(QJsonArray{name, text});
        // In "headers" each key is lowercased and repeated names are joined with ", ", so "Accept:
        // a" then "accept: b" gives "accept": "a, b". "header_list" keeps every pair with its
        // original case and order.
        const QString lower = name.toLower();
        const QString earlier = headerMap.value(lower).toString();
        headerMap.insert(lower, earlier.isEmpty() ? text : earlier + QStringLiteral(", ") + text);
    }
    return {
        {QStringLiteral("received_at"), receivedAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("route"), route ? QJsonValue(routeName(*route)) : QJsonValue()},
        {QStringLiteral("method"), QString::fromLatin1(method)},
        {QStringLiteral("path"), path},
        {QStringLiteral("query"), QString::fromUtf8(query)},
        {QStringLiteral("headers"), headerMap},
        {QStringLiteral("header_list"), headerList},
        {QStringLiteral("body"), QString::fromUtf8(body)},
        {QStringLiteral("status"), status},
    };
}

QString RecordedRequest::consoleLine() const
{
    QString line = receivedAt.toString(QStringLiteral("HH:mm:ss.zzz ")) +
                   QString::fromLatin1(method) + u' ' + path;
    // For a login the query is not shown. The line shows the two ids decoded from the form body
    // instead, each as empty text when the field is missing. The password field is never read
    // here.
    if (route == SimulatedRoute::Login) {
        const FormFields fields = decodeForm(body);
        line += QStringLiteral(" trazely_id=") +
                formValue(fields, QStringLiteral("trazely_id")).value_or(QString()) +
                QStringLiteral(" user_id=") +
                formValue(fields, QStringLiteral("user_id")).value_or(QString());
    } else if (!query.isEmpty()) {
        line += u'?' + QString::fromUtf8(query);
    }
    line += QStringLiteral(" -> ") +
            (status == 0 ? QStringLiteral("dropped") : QString::number(status));
    // Only known routes other than login say whether an Authorization header arrived, and they
    // never show its value.
    if (route && route != SimulatedRoute::Login) {
        line += header("Authorization").isEmpty() ? QStringLiteral(" (no token)")
                                                  : QStringLiteral(" (bearer token present)");
    }
    return line;
}

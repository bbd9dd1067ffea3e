/*
 * Builds a report's PDF address by first validating the url, then replacing or appending the six
 * print parameters as query items while keeping the url's other query items.
 */
#include "core/features/home/engine/pdf_address.h"

#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

QString pdfAddress(const QString &reportUrl, const PdfPrintParameters &parameters)
{
    QUrl url(reportUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A relative or hostless url such as "files/r.pdf" fails here, as does ftp; the scheme is
    // compared lower-cased, so "HTTPS" passes.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw std::invalid_argument(
            QString(QStringLiteral("Not an http or https address: ") + reportUrl).toStdString());

    QUrlQuery query(url);
    const std::pair<QString, QString> items[] = {
        {QStringLiteral("top"), parameters.top},     {QStringLiteral("bottom"), parameters.bottom},
        {QStringLiteral("left"), parameters.left},   {QStringLiteral("right"), parameters.right},
        {QStringLiteral("scale"), parameters.scale}, {QStringLiteral("type"), parameters.type}};
    for (const auto &[key, value] : items) {
        // Removing first makes a parameter already in the url be replaced rather than repeated.
        query.removeAllQueryItems(key);
        // Encoded here: QUrlQuery would leave "+" (a blank to many servers) and "%" as they are.
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

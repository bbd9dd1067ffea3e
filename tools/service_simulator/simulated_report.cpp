/*
 * Builds the JSON that the latest-services call lists for one report, including the address of its
 * PDF under the given base URL.
 */
#include "simulated_report.h"

QUrl SimulatedReport::pdfUrl(const QUrl &baseUrl) const
{
    QUrl url = baseUrl;
    // The id is percent-encoded as a single path segment, so "a/b" becomes "a%2Fb" and stays one
    // segment.
    url.setPath(QStringLiteral("/reports/") + QString::fromLatin1(QUrl::toPercentEncoding(id)) +
                    QStringLiteral("/pdf"),
                QUrl::StrictMode);
    return url;
}

QJsonObject SimulatedReport::toJson(const QUrl &baseUrl) const
{
    return {
        {QStringLiteral("url"), pdfUrl(baseUrl).toString(QUrl::FullyEncoded)},
        {QStringLiteral("start"), serviceTimeText(start)},
        {QStringLiteral("end"), serviceTimeText(end)},
        {QStringLiteral("duration"), durationMinutes},
        {QStringLiteral("driver_name"), driverName},
        {QStringLiteral("car_number"), carNumber},
        {QStringLiteral("id"), id},
    };
}

QString serviceTimeText(const QDateTime &time)
{
    // The text carries no time zone and no milliseconds.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

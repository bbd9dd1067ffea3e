#include "core/platform/http/http_date.h"

#include <QLocale>
#include <QTimeZone>

std::optional<QDateTime> parseHttpDate(const QByteArray &text)
{
    // Read in the C locale: the day and month names are English whatever the station's language.
    QDateTime moment = QLocale::c().toDateTime(QString::fromLatin1(text.trimmed()),
                                               QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!moment.isValid())
        return std::nullopt;
    moment.setTimeZone(QTimeZone::utc());
    return moment;
}

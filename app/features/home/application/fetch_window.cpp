#include "features/home/application/fetch_window.h"

QDateTime referenceMoment(const QDateTime &fetchStart)
{
    return fetchStart.addSecs(-fetchLookBack.count());
}

QDateTime windowStart(const QDateTime &reference, const std::optional<QDateTime> &lastSuccess)
{
    return lastSuccess ? lastSuccess->addSecs(windowAdvance.count()) : reference;
}

QString datetimeText(const QDateTime &moment, int microsecondsWithinMillisecond)
{
    const QDateTime local = moment.toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microsecondsWithinMillisecond != 0)
        text +=
            QStringLiteral("%1").arg(microsecondsWithinMillisecond % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

#include "ui/features/home/presentation/widgets/report_texts.h"

#include "core/platform/l10n/localization.h"

namespace report_texts {

QString durationText(qint64 minutes)
{
    // Rounded down and a remainder of 0 to 59, also for a (malformed) negative duration.
    qint64 hours = minutes / 60;
    qint64 rest = minutes % 60;
    if (rest < 0) {
        rest += 60;
        --hours;
    }
    return QString::number(hours) + translate(QStringLiteral("general.hour")) +
           QString::number(rest) + translate(QStringLiteral("general.minute"));
}

QString shortDateTime(const QString &dateTime)
{
    QString slashed = dateTime;
    slashed.replace(QLatin1Char('-'), QLatin1Char('/'));
    return slashed.mid(5, 11);
}

} // namespace report_texts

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

QString keepWordsWhole(const QString &text)
{
    // Japanese may otherwise break between any two characters: a word joiner between the
    // characters of each word forbids that and is not drawn.
    constexpr QChar wordJoiner(0x2060);
    QString joined;
    joined.reserve(text.size() * 2);
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar here = text.at(index);
        joined.append(here);
        if (index + 1 < text.size() && !here.isSpace() && !here.isHighSurrogate() &&
            !text.at(index + 1).isSpace())
            joined.append(wordJoiner);
    }
    return joined;
}

} // namespace report_texts

#pragma once

#include <QString>
#include <QtGlobal>

namespace report_texts {
// "<hours><hour word><minutes><minute word>", no spaces: 135 → "2" "h" "15" "min".
QString durationText(qint64 minutes);
// Month, day and time to the minute of a server date-time, dashes shown as slashes:
// "2024-05-01 09:30:00" → "05/01 09:30". The separator between date and time is kept.
QString shortDateTime(const QString &dateTime);
// The text with its words kept whole where it wraps: lines break only at white space, as a name
// is written ("山田 太郎" breaks between the family and the given name, never inside either).
QString keepWordsWhole(const QString &text);
} // namespace report_texts

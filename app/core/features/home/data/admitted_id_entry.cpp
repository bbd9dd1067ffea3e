/*
 * Writes and reads one remembered admission as text: the time in UTC with milliseconds, a space,
 * then the id.
 */
#include "core/features/home/data/admitted_id_entry.h"

QString admittedIdEntryText(const AdmittedIdEntry &entry)
{
    return entry.at.toUTC().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + entry.id;
}

std::optional<AdmittedIdEntry> parseAdmittedIdEntry(const QString &text)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // A text with no space, or with a space first and no time before it, is rejected.
    if (space <= 0)
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(text.left(space), Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    // Everything after the first space is the id, so an id with spaces reads back whole.
    return AdmittedIdEntry{at, text.mid(space + 1)};
}

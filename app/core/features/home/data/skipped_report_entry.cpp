/*
 * Turns a skipped entry into readable text for logs and errors, and into a key that matches it
 * across answers.
 */
#include "core/features/home/data/skipped_report_entry.h"

QString SkippedReportEntry::description() const
{
    // Shown from 1: position 2 of 5 entries reads "Entry 3 of 5".
    QString text = QStringLiteral("Entry %1 of %2 of the latest services was skipped")
                       .arg(position + 1)
                       .arg(entryCount);
    if (id)
        text += QString(QStringLiteral(" (id ") + *id + u')');
    return QString(text + QStringLiteral(": ") + fault);
}

QString SkippedReportEntry::fingerprint() const
{
    // Without an id the key falls back to the position, so such an entry matches only at the same
    // place.
    const QString where = id ? QString(QStringLiteral("id ") + *id)
                             : QString(QStringLiteral("at ") + QString::number(position));
    return QString(where + u'\n' + fault);
}

SkippedReportEntryError::SkippedReportEntryError(const SkippedReportEntry &entry)
    : std::runtime_error(entry.description().toStdString())
{}

#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One remembered admission as the preference store keeps it: "<ISO time with milliseconds> <id>",
// the id being the rest of the text, spaces included.
struct AdmittedIdEntry
{
    QDateTime at;
    QString id;
};

QString admittedIdEntryText(const AdmittedIdEntry &entry);
// None for a damaged entry (no space, no valid time): it is dropped, not guessed at.
std::optional<AdmittedIdEntry> parseAdmittedIdEntry(const QString &text);

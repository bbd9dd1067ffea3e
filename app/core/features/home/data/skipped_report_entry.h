#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// An entry of a latest-services answer that could not be read as a report. It is left out and
// the rest of the answer still counts. It is told by its place, its fault and its id only: the
// entry itself may hold a driver's name.
struct SkippedReportEntry
{
    qsizetype position = 0; // from 0, in the answer
    qsizetype entryCount = 0;
    QString fault;
    std::optional<QString> id; // as the entry gave it, when it gave one that can be shown

    // For the local log and the error report.
    QString description() const;
    // The same entry in a later answer has the same fingerprint, wherever it stands in it.
    QString fingerprint() const;
};

// The error report of a skipped entry.
class SkippedReportEntryError final : public std::runtime_error
{
public:
    explicit SkippedReportEntryError(const SkippedReportEntry &entry);
};

#pragma once

// The jobs that reached the counting printer, counted per report: every print is of the stand-in
// PDF, which names its report in a comment line at its end.

#include <QtGlobal>

#include <vector>

struct PrintJobRequest;

class MonthPrints final
{
public:
    // Room for `reports` reports, numbered from `firstReportNumber` on.
    MonthPrints(qint64 firstReportNumber, qint64 reports);

    void count(const PrintJobRequest &request);
    // Jobs of no report of the month.
    qint64 unmatchedJobs() const { return m_unmatchedJobs; }

    struct Tally
    {
        qint64 once = 0;
        qint64 twice = 0;
        qint64 never = 0;
    };
    // Prints per report, of the first `reports` reports.
    Tally tally(qint64 reports) const;

private:
    const qint64 m_firstReportNumber;
    // A flat array, so the bench's own bookkeeping does not grow over the month and blur the
    // station's memory figures.
    std::vector<quint8> m_printsOf;
    qint64 m_unmatchedJobs = 0;
};

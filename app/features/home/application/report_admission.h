#pragma once

#include "features/home/domain/report_model.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The ids of every report admitted in this run, in the order they came. Never emptied: a report
// seen once is never listed or printed again, not even after a logout. A missing id is one value
// like any text.
class ReceivedReportIds final
{
public:
    bool contains(const std::optional<QString> &id) const;
    // False when the id was already there.
    bool insert(const std::optional<QString> &id);
    const std::vector<std::optional<QString>> &inOrder() const { return m_order; }
    // A new process starts with none; tests that stand for a restart within one process start
    // over with this.
    void clear();

private:
    QSet<QString> m_texts;
    bool m_hasMissingId = false;
    std::vector<std::optional<QString>> m_order;
};

// The set of the process.
ReceivedReportIds &receivedReportIds();

// The most reports the home screen lists.
inline constexpr qsizetype maxListedReports = 49;

struct Admission
{
    QList<Report> newReports; // in batch order; all of them go to the print step
    QList<Report> listed;     // the list to show next
};

// Admits a batch: the reports whose id is new (first of duplicates wins) are appended to the
// listed ones, and the list keeps its newest maxListedReports entries.
Admission admitBatch(const QList<Report> &listed, const QList<Report> &batch,
                     ReceivedReportIds &received);

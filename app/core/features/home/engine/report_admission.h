#pragma once

#include "core/features/home/domain/report_model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

// The ids of the reports admitted lately, with the moment each came, so that a report is listed
// and printed once however many fetch windows hold it, also after a logout. Ids that no later
// fetch can reach are forgotten (forgetAdmittedBefore), which keeps the set small over months;
// what a catch-up could still bring back is answered by the station's state file. A missing id is
// one value like any text, and never forgotten.
class ReceivedReportIds final
{
public:
    bool contains(const std::optional<QString> &id) const;
    // False when the id was already there. The moment it came is `at`, or the app clock's now.
    bool insert(const std::optional<QString> &id);
    bool insert(const std::optional<QString> &id, const QDateTime &at);
    // Forgets the ids that came before `moment` (in arrival order: an id after one that is kept
    // stays too, so a clock set back forgets less, never more).
    void forgetAdmittedBefore(const QDateTime &moment);
    qsizetype size() const { return m_texts.size() + (m_hasMissingId ? 1 : 0); }
    // A new process starts with none; tests that stand for a restart within one process start
    // over with this.
    void clear();

private:
    struct Arrival
    {
        QDateTime at;
        QString id;
    };
    QHash<QString, QDateTime> m_texts;
    bool m_hasMissingId = false;
    std::deque<Arrival> m_arrivals;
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
// listed ones, and the list keeps its newest maxListedReports entries. `takenOnElsewhere` says
// whether an id was taken on before this batch (by an earlier fetch or run, as the state file
// knows): such a report is not admitted again even when `received` has forgotten it.
Admission admitBatch(const QList<Report> &listed, const QList<Report> &batch,
                     ReceivedReportIds &received,
                     const std::function<bool(const QString &)> &takenOnElsewhere = {});

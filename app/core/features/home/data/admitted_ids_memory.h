#pragma once

#include "core/features/home/data/admitted_id_entry.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

// The ids this station admitted lately, kept in the preference store. The first poll after a
// start looks back 90 seconds, so without them a restart would print again the reports of its
// last minute and a half.
class AdmittedIdsMemory final
{
public:
    static constexpr std::chrono::hours keptFor{2};
    static constexpr qsizetype mostKept = 1000;

    // Once per run: the remembered ids, oldest first. Later calls give nothing.
    QCoro::Task<QStringList> restore();
    // Adds the ids of a batch admitted at the given moment and stores the list (not waited for).
    void remember(const QStringList &admittedIds, const QDateTime &at);

    QStringList entries() const;

private:
    void prune(const QDateTime &now);

    bool m_restored = false;
    QList<AdmittedIdEntry> m_entries;
};

// The memory of the process.
AdmittedIdsMemory &admittedIdsMemory();

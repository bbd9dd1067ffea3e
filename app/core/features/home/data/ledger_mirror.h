#pragma once

#include "core/features/home/data/unsettled_report.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// What the state file holds, in memory: loaded when it is opened and changed with every change
// handed to it, so that the engine's reads never wait on the disk. Each change here does what its
// statements do in the file.
class LedgerMirror final
{
public:
    struct Unsettled
    {
        QString id;
        QString company;
        // None for an entry the program cannot read (`problem` says why): still known, never
        // printed.
        std::optional<UnsettledReport> entry;
        QString problem;
    };

    std::optional<QDateTime> watermark(const QString &company) const;
    // Oldest first.
    QList<Unsettled> unsettled(const QString &company) const;
    bool isKnown(const QString &id) const;
    bool isSettled(const QString &id) const;
    QSet<QString> knownAmong(const QStringList &ids) const;
    // The settled ids, then the unsettled ones.
    QStringList knownIds() const;

    void setWatermark(const QString &company, const QDateTime &reference);
    // An id taken on already (settled or not) is left as it is.
    void takeOn(Unsettled entry);
    void recordSubmitting(const QString &id, const QString &printerUrl);
    void recordJob(const QString &id, const QString &printerUrl, int jobId);
    void scheduleRetry(const QString &id, int failedTries, const QDateTime &dueAt,
                       const std::optional<QString> &submittingTo);
    // Forgets settled ids older than `keepSince`, and all but the newest `mostSettled`.
    void settle(const QString &id, bool printed, const QDateTime &at, const QDateTime &keepSince,
                int mostSettled);
    void forgetCompany(const QString &company);

    // What the file holds, read in the order it was written (takeOn for the unsettled).
    void loadWatermark(const QString &company, const QDateTime &reference);
    void loadSettled(const QString &id, const QDateTime &at);

private:
    struct Settled
    {
        QString id;
        qint64 atMs = 0;
    };
    UnsettledReport *find(const QString &id);

    QHash<QString, QDateTime> m_watermarks;
    // Both by the order they were written in, as the file's sequence numbers keep it.
    std::map<qint64, Unsettled> m_unsettled;
    QHash<QString, qint64> m_unsettledOrder;
    std::map<qint64, Settled> m_settled;
    QHash<QString, qint64> m_settledOrder;
    qint64 m_nextOrder = 1;
};

/*
 * Holds the ledger's state in memory: watermarks by company, unsettled entries, and settled ids.
 * Unsettled and settled entries are each kept in a std::map keyed by an order number, which gives
 * oldest-first iteration. A hash from id to that number gives lookup by id, and every insert or
 * erase touches both so they stay in step. One counter, m_nextOrder, numbers unsettled and settled
 * entries alike, so order numbers only grow. Changes to an unsettled entry go through find, which
 * gives null for an unknown id or an unreadable entry, so those changes then do nothing.
 */
#include "core/features/home/data/ledger_mirror.h"

std::optional<QDateTime> LedgerMirror::watermark(const QString &company) const
{
    const auto found = m_watermarks.constFind(company);
    // A stored moment that is invalid counts as no watermark at all.
    if (found == m_watermarks.cend() || !found->isValid())
        return std::nullopt;
    return *found;
}

QList<LedgerMirror::Unsettled> LedgerMirror::unsettled(const QString &company) const
{
    QList<Unsettled> entries;
    // Walks the unsettled entries of every company in order and keeps those of this one, so the
    // cost grows with all entries.
    for (const auto &[order, unsettled] : m_unsettled)
        if (unsettled.company == company)
            entries.append(unsettled);
    return entries;
}

bool LedgerMirror::isKnown(const QString &id) const
{
    return m_unsettledOrder.contains(id) || m_settledOrder.contains(id);
}

bool LedgerMirror::isSettled(const QString &id) const
{
    return m_settledOrder.contains(id);
}

QSet<QString> LedgerMirror::knownAmong(const QStringList &ids) const
{
    QSet<QString> known;
    for (const QString &id : ids)
        if (isKnown(id))
            known.insert(id);
    return known;
}

QStringList LedgerMirror::knownIds() const
{
    QStringList ids;
    // Reserves for both kinds at once, settled ones first, as they are appended.
    ids.reserve(m_settled.size() + m_unsettled.size());
    for (const auto &[order, settled] : m_settled)
        ids.append(settled.id);
    for (const auto &[order, unsettled] : m_unsettled)
        ids.append(unsettled.id);
    return ids;
}

void LedgerMirror::setWatermark(const QString &company, const QDateTime &reference)
{
    m_watermarks.insert(company, reference);
}

void LedgerMirror::takeOn(Unsettled entry)
{
    // A duplicate returns before a number is taken, so m_nextOrder advances only for entries
    // actually stored.
    if (m_unsettledOrder.contains(entry.id))
        return;
    const qint64 order = m_nextOrder++;
    m_unsettledOrder.insert(entry.id, order);
    m_unsettled.emplace(order, std::move(entry));
}

UnsettledReport *LedgerMirror::find(const QString &id)
{
    const auto order = m_unsettledOrder.constFind(id);
    if (order == m_unsettledOrder.cend())
        return nullptr;
    // at() finds the entry as long as the hash and the map are in step. An entry held without a
    // readable report gives null, like an unknown id.
    std::optional<UnsettledReport> &entry = m_unsettled.at(*order).entry;
    return entry ? &*entry : nullptr;
}

void LedgerMirror::recordSubmitting(const QString &id, const QString &printerUrl)
{
    if (UnsettledReport *entry = find(id)) {
        // A new hand-over drops any job recorded before it.
        entry->job.reset();
        entry->submittingTo = printerUrl;
    }
}

void LedgerMirror::recordJob(const QString &id, const QString &printerUrl, int jobId)
{
    UnsettledReport *entry = find(id);
    if (!entry)
        return;
    // A job id of 0 marks a hand-over without an answer, in the file as here.
    if (jobId == 0) {
        // Handled as a hand-over: any job is cleared and the printer address is kept as
        // submittingTo.
        recordSubmitting(id, printerUrl);
        return;
    }
    // A real job replaces the hand-over marker.
    entry->job = PrintJob{printerUrl, jobId};
    entry->submittingTo.reset();
}

void LedgerMirror::scheduleRetry(const QString &id, int failedTries, const QDateTime &dueAt,
                                 const std::optional<QString> &submittingTo)
{
    if (UnsettledReport *entry = find(id)) {
        entry->failedTries = failedTries;
        entry->dueAt = dueAt;
        entry->job.reset();
        // Replaced as given, so passing none clears a hand-over that was kept.
        entry->submittingTo = submittingTo;
    }
}

void LedgerMirror::settle(const QString &id, bool printed, const QDateTime &at,
                          const QDateTime &keepSince, int mostSettled)
{
    Q_UNUSED(printed) // kept in the file for whoever reads it; nothing here asks
    if (const auto order = m_unsettledOrder.constFind(id); order != m_unsettledOrder.cend()) {
        // The map entry is erased through *order before the hash iterator itself is erased, since
        // that erase invalidates it.
        m_unsettled.erase(*order);
        m_unsettledOrder.erase(order);
    }
    // Settled again: its place stays, its moment is the new one.
    if (const auto order = m_settledOrder.constFind(id); order != m_settledOrder.cend()) {
        // Only the moment changes; the order number, and so the place in the map, stays.
        m_settled.at(*order).atMs = at.toMSecsSinceEpoch();
    } else {
        // A newly settled id takes the highest number so far, so it sits last, as the newest.
        const qint64 newOrder = m_nextOrder++;
        m_settledOrder.insert(id, newOrder);
        m_settled.emplace(newOrder, Settled{id, at.toMSecsSinceEpoch()});
    }
    // As the file does it: those past their span first, then the oldest beyond the most kept.
    const qint64 keepSinceMs = keepSince.toMSecsSinceEpoch();
    for (auto settled = m_settled.begin(); settled != m_settled.end();) {
        // Entries at exactly keepSince are kept. With keepSince 10:00, entries at 09:00 and 11:00
        // leave only the 11:00 one.
        if (settled->second.atMs >= keepSinceMs) {
            ++settled;
            continue;
        }
        m_settledOrder.remove(settled->second.id);
        settled = m_settled.erase(settled);
    }
    // Trimming follows order numbers, not atMs: with mostSettled 2 and three entries, the one
    // settled first goes, even if it was settled again later.
    while (qsizetype(m_settled.size()) > mostSettled) {
        m_settledOrder.remove(m_settled.begin()->second.id);
        m_settled.erase(m_settled.begin());
    }
}

void LedgerMirror::loadWatermark(const QString &company, const QDateTime &reference)
{
    // Does the same as setWatermark; kept apart for loading.
    m_watermarks.insert(company, reference);
}

void LedgerMirror::loadSettled(const QString &id, const QDateTime &at)
{
    // Assumes each id is loaded once: a repeated id would point the hash at the new entry and
    // leave the earlier one in the map.
    const qint64 order = m_nextOrder++;
    m_settledOrder.insert(id, order);
    m_settled.emplace(order, Settled{id, at.toMSecsSinceEpoch()});
}

void LedgerMirror::forgetCompany(const QString &company)
{
    // Settled ids carry no company, so they stay after a logout.
    m_watermarks.remove(company);
    for (auto unsettled = m_unsettled.begin(); unsettled != m_unsettled.end();) {
        if (unsettled->second.company != company) {
            ++unsettled;
            continue;
        }
        m_unsettledOrder.remove(unsettled->second.id);
        unsettled = m_unsettled.erase(unsettled);
    }
}

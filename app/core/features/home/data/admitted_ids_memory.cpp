/*
 * Keeps the admitted ids in memory and mirrors them to the preference store as entry texts.
 * restore loads the stored list once per run and prunes it. remember appends a batch, prunes, and
 * writes the whole list again without waiting. prune keeps only the entries of the last two hours,
 * and at most the newest thousand.
 */
#include "core/features/home/data/admitted_ids_memory.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"

#include <QDebug>

QCoro::Task<QStringList> AdmittedIdsMemory::restore()
{
    // Checked before and after the read: two restores can overlap across the wait, and only the
    // first to resume takes the entries.
    if (m_restored)
        co_return QStringList();
    std::optional<QStringList> stored;
    try {
        stored = co_await Preferences::instance().read(station_settings::recentReportIds);
    } catch (const std::exception &error) {
        // Unreadable: nothing to restore, and the next admission writes a sound list.
        qWarning().noquote() << "The recently admitted report ids cannot be read:" << error.what();
    }
    if (m_restored)
        co_return QStringList(); // an overlapping poll restored them meanwhile
    m_restored = true;
    // Damaged texts are dropped one by one, and a missing or unreadable list gives no entries.
    for (const QString &text : stored.value_or(QStringList{}))
        if (const auto entry = parseAdmittedIdEntry(text))
            m_entries.append(*entry);
    // Pruned against the wall time at restore, so entries already older than two hours are not
    // given back.
    prune(appClock().now());
    QStringList ids;
    for (const AdmittedIdEntry &entry : m_entries)
        ids.append(entry.id);
    co_return ids;
}

void AdmittedIdsMemory::remember(const QStringList &admittedIds, const QDateTime &at)
{
    // An empty batch changes nothing and writes nothing.
    if (admittedIds.isEmpty())
        return;
    for (const QString &id : admittedIds)
        m_entries.append({at, id});
    prune(at);
    unawaited(
        Preferences::instance().setStringList(station_settings::recentReportIds.key, entries()),
        "storing the recently admitted report ids");
}

QStringList AdmittedIdsMemory::entries() const
{
    QStringList texts;
    texts.reserve(m_entries.size());
    for (const AdmittedIdEntry &entry : m_entries)
        texts.append(admittedIdEntryText(entry));
    return texts;
}

void AdmittedIdsMemory::prune(const QDateTime &now)
{
    const QDateTime oldest = now.addSecs(-std::chrono::seconds(keptFor).count());
    m_entries.removeIf([&](const AdmittedIdEntry &entry) { return entry.at < oldest; });
    // Example: 1003 entries left after the age cut lose the three first appended.
    if (m_entries.size() > mostKept)
        m_entries.remove(0, m_entries.size() - mostKept);
}

AdmittedIdsMemory &admittedIdsMemory()
{
    static AdmittedIdsMemory memory;
    return memory;
}

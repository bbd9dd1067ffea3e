#include "features/home/data/admitted_ids_memory.h"

#include "platform/async/unawaited.h"
#include "platform/clock/clock.h"
#include "platform/preferences/preferences.h"

#include <QDebug>

namespace {

// "<ISO time with milliseconds> <id>": the id is the rest of the text, spaces included.
QString entryText(const QDateTime &at, const QString &id)
{
    return at.toUTC().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + id;
}

} // namespace

QCoro::Task<QStringList> AdmittedIdsMemory::restore()
{
    if (m_restored)
        co_return QStringList();
    std::optional<QStringList> stored;
    try {
        stored = co_await Preferences::instance().getStringList(preferenceKey);
    } catch (const std::exception &error) {
        // Unreadable: nothing to restore, and the next admission writes a sound list.
        qWarning().noquote() << "The recently admitted report ids cannot be read:" << error.what();
    }
    if (m_restored)
        co_return QStringList(); // an overlapping poll restored them meanwhile
    m_restored = true;
    for (const QString &text : stored.value_or(QStringList{})) {
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        const QDateTime at = QDateTime::fromString(text.left(space), Qt::ISODateWithMs);
        if (space <= 0 || !at.isValid())
            continue; // a damaged entry is dropped, not guessed at
        m_entries.append({at, text.mid(space + 1)});
    }
    prune(appClock().now());
    QStringList ids;
    for (const Entry &entry : m_entries)
        ids.append(entry.id);
    co_return ids;
}

void AdmittedIdsMemory::remember(const QStringList &admittedIds, const QDateTime &at)
{
    if (admittedIds.isEmpty())
        return;
    for (const QString &id : admittedIds)
        m_entries.append({at, id});
    prune(at);
    unawaited(Preferences::instance().setStringList(preferenceKey, entries()),
              "storing the recently admitted report ids");
}

QStringList AdmittedIdsMemory::entries() const
{
    QStringList texts;
    texts.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        texts.append(entryText(entry.at, entry.id));
    return texts;
}

void AdmittedIdsMemory::prune(const QDateTime &now)
{
    const QDateTime oldest = now.addSecs(-std::chrono::seconds(keptFor).count());
    m_entries.removeIf([&](const Entry &entry) { return entry.at < oldest; });
    if (m_entries.size() > mostKept)
        m_entries.remove(0, m_entries.size() - mostKept);
}

AdmittedIdsMemory &admittedIdsMemory()
{
    static AdmittedIdsMemory memory;
    return memory;
}

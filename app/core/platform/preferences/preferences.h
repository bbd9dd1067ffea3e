#pragma once

#include "core/platform/preferences/setting.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class PreferencesPlugin;

// The per-user preference store: an in-memory copy loaded on first use, so reads are immediate
// and writes are seen at once; the plug-in persists the writes in the order they were issued.
// A stored value of another type than the one asked for (a hand-edited or damaged file) is
// reported once, on the console and to error reporting, and removed: the read gives none, so
// the caller's default holds from then on.
class Preferences final
{
public:
    // The store of the process, on the registered preference plug-in.
    static Preferences &instance();
    explicit Preferences(PreferencesPlugin &plugin) : m_plugin(&plugin) {}

    // A row of the settings table, read as its type: the stored value, else its default; none
    // only for a setting without one. (For texts, whole numbers, flags and lists of texts.)
    template <class T> QCoro::Task<std::optional<T>> read(Setting<T> setting);
    template <class T> QCoro::Task<void> save(Setting<T> setting, T value);

    QCoro::Task<void> setString(QString key, QString value);
    QCoro::Task<void> setInt(QString key, qint64 value);
    QCoro::Task<void> setBool(QString key, bool value);
    QCoro::Task<void> setStringList(QString key, QStringList value);
    QCoro::Task<void> remove(QString key);
    QCoro::Task<void> clear();
    // Drops the in-memory copy; the next read loads the stored values again.
    QCoro::Task<void> reload();

    // Forgets the process-wide store (tests that register another plug-in).
    static void resetInstance();

private:
    QCoro::Task<QVariant> lookup(QString key);
    // The value under `key`, or an invalid one when there is none or it is not of `type`.
    QCoro::Task<QVariant> lookupOfType(QString key, QList<int> types, QString expected);
    QCoro::Task<void> write(QString key, QVariant value);

    PreferencesPlugin *m_plugin;
    std::optional<QVariantMap> m_cache;
};

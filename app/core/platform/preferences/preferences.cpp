/*
 * Implements the preference store as a copy of the plug-in's values, loaded on first need. Writes
 * update the copy before handing the value to the plug-in. Typed reads check the stored metatype
 * against StoredAs; a mismatch is warned about, sent to error reporting with the current stack,
 * and removed, so the default is returned.
 */
#include "core/platform/preferences/preferences.h"

#include "core/platform/error_reporting/sentry_client.h"
#include "core/platform/error_reporting/stack_trace.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/plugins/preferences_plugin.h"

#include <QDebug>

#include <memory>

namespace {
// The types a value read as T may be stored as, and its name in the warning about one that is not.
template <class T> struct StoredAs;
template <> struct StoredAs<QString>
{
    static QList<int> types() { return {QMetaType::QString}; }
    static constexpr const char *expected = "a text";
};
template <> struct StoredAs<qint64>
{
    // Both 64-bit and plain int are accepted, so a whole number stored as int still reads as
    // qint64.
    static QList<int> types() { return {QMetaType::LongLong, QMetaType::Int}; }
    static constexpr const char *expected = "a whole number";
};
template <> struct StoredAs<bool>
{
    static QList<int> types() { return {QMetaType::Bool}; }
    static constexpr const char *expected = "a bool";
};
template <> struct StoredAs<QStringList>
{
    static QList<int> types() { return {QMetaType::QStringList}; }
    static constexpr const char *expected = "a list of texts";
};

// Kept in a function-local pointer so that resetInstance can drop it and the next instance() call
// builds a new store on whatever plug-in is then registered.
std::unique_ptr<Preferences> &processPreferences()
{
    static std::unique_ptr<Preferences> instance;
    return instance;
}
} // namespace

Preferences &Preferences::instance()
{
    auto &instance = processPreferences();
    // With no preference plug-in registered, plugin() throws MissingPluginError and nothing is
    // kept.
    if (!instance)
        instance = std::make_unique<Preferences>(plugin<PreferencesPlugin>());
    return *instance;
}

void Preferences::resetInstance()
{
    processPreferences().reset();
}

QCoro::Task<QVariant> Preferences::lookup(QString key)
{
    if (!m_cache)
        m_cache = co_await m_plugin->loadAll();
    co_return m_cache->value(key);
}

QCoro::Task<QVariant> Preferences::lookupOfType(QString key, QList<int> types, QString expected)
{
    const QVariant value = co_await lookup(key);
    // A missing value passes through as invalid. A stored "5" read as qint64 has typeId QString,
    // which is not in {LongLong, Int}, so it is removed.
    if (!value.isValid() || types.contains(value.typeId()))
        co_return value;
    const QString text =
        QStringLiteral("The stored value of \"%1\" is not %2: it is removed and the default used")
            .arg(key, expected);
    qWarning().noquote() << text;
    SentryClient::instance().captureMessage(text, StackTrace::current());
    try {
        co_await remove(key);
    } catch (const std::exception &error) {
        // Still read as missing in this run: the cache has forgotten it.
        qWarning().noquote() << "The damaged value cannot be removed:" << error.what();
    }
    co_return QVariant();
}

QCoro::Task<void> Preferences::write(QString key, QVariant value)
{
    if (!m_cache)
        m_cache = co_await m_plugin->loadAll();
    // The copy is updated before the plug-in write is awaited, so later reads see the value while
    // the write is pending, or even if it throws.
    m_cache->insert(key, value);
    co_await m_plugin->write(key, value);
}

QCoro::Task<void> Preferences::setString(QString key, QString value)
{
    co_await write(key, value);
}

QCoro::Task<void> Preferences::setInt(QString key, qint64 value)
{
    co_await write(key, QVariant::fromValue(value));
}

QCoro::Task<void> Preferences::setBool(QString key, bool value)
{
    co_await write(key, value);
}

QCoro::Task<void> Preferences::setStringList(QString key, QStringList value)
{
    co_await write(key, value);
}

QCoro::Task<void> Preferences::remove(QString key)
{
    if (m_cache)
        m_cache->remove(key);
    co_await m_plugin->remove(key);
}

QCoro::Task<void> Preferences::clear()
{
    // Set to an empty map rather than reset, so reads after clear find nothing without loading
    // again from the plug-in.
    m_cache = QVariantMap();
    co_await m_plugin->clear();
}

QCoro::Task<void> Preferences::reload()
{
    m_cache = co_await m_plugin->loadAll();
}

template <class T> QCoro::Task<std::optional<T>> Preferences::read(Setting<T> setting)
{
    const QList<int> types = StoredAs<T>::types();
    const QString expected = QString::fromLatin1(StoredAs<T>::expected);
    auto reading = lookupOfType(setting.key, types, expected);
    const QVariant stored = co_await reading;
    // An invalid value (missing, or removed as the wrong type) yields the setting's default, which
    // is itself none for a setting without one.
    if (!stored.isValid())
        co_return setting.defaultValue;
    co_return stored.value<T>();
}

template <class T> QCoro::Task<void> Preferences::save(Setting<T> setting, T value)
{
    co_await write(setting.key, QVariant::fromValue(value));
}

// read and save are instantiated only for these four types, the ones StoredAs describes.
template QCoro::Task<std::optional<QString>> Preferences::read(Setting<QString>);
template QCoro::Task<std::optional<qint64>> Preferences::read(Setting<qint64>);
template QCoro::Task<std::optional<bool>> Preferences::read(Setting<bool>);
template QCoro::Task<std::optional<QStringList>> Preferences::read(Setting<QStringList>);
template QCoro::Task<void> Preferences::save(Setting<QString>, QString);
template QCoro::Task<void> Preferences::save(Setting<qint64>, qint64);
template QCoro::Task<void> Preferences::save(Setting<bool>, bool);
template QCoro::Task<void> Preferences::save(Setting<QStringList>, QStringList);

#include "core/platform/preferences/preferences.h"

#include "core/platform/error_reporting/sentry_client.h"
#include "core/platform/error_reporting/stack_trace.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/plugins/preferences_plugin.h"

#include <QDebug>

#include <memory>
#include <type_traits>

namespace {
std::unique_ptr<Preferences> &processPreferences()
{
    static std::unique_ptr<Preferences> instance;
    return instance;
}
} // namespace

Preferences &Preferences::instance()
{
    auto &instance = processPreferences();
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

// The awaited calls take locals: g++ 12 mishandles temporaries inside co_await expressions.
QCoro::Task<std::optional<QString>> Preferences::getString(QString key)
{
    const QString expected = QStringLiteral("a text");
    const QList<int> types{QMetaType::QString};
    const QVariant value = co_await lookupOfType(key, types, expected);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<std::optional<qint64>> Preferences::getInt(QString key)
{
    const QString expected = QStringLiteral("a whole number");
    const QList<int> types{QMetaType::LongLong, QMetaType::Int};
    const QVariant value = co_await lookupOfType(key, types, expected);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toLongLong();
}

QCoro::Task<std::optional<bool>> Preferences::getBool(QString key)
{
    const QString expected = QStringLiteral("a bool");
    const QList<int> types{QMetaType::Bool};
    const QVariant value = co_await lookupOfType(key, types, expected);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toBool();
}

QCoro::Task<std::optional<QStringList>> Preferences::getStringList(QString key)
{
    const QString expected = QStringLiteral("a list of texts");
    const QList<int> types{QMetaType::QStringList};
    const QVariant value = co_await lookupOfType(key, types, expected);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toStringList();
}

QCoro::Task<void> Preferences::write(QString key, QVariant value)
{
    if (!m_cache)
        m_cache = co_await m_plugin->loadAll();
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
    m_cache = QVariantMap();
    co_await m_plugin->clear();
}

QCoro::Task<void> Preferences::reload()
{
    m_cache = co_await m_plugin->loadAll();
}

template <class T> QCoro::Task<std::optional<T>> Preferences::read(Setting<T> setting)
{
    std::optional<T> stored;
    if constexpr (std::is_same_v<T, QString>) {
        auto reading = getString(setting.key);
        stored = co_await reading;
    } else if constexpr (std::is_same_v<T, qint64>) {
        auto reading = getInt(setting.key);
        stored = co_await reading;
    } else if constexpr (std::is_same_v<T, bool>) {
        auto reading = getBool(setting.key);
        stored = co_await reading;
    } else {
        static_assert(std::is_same_v<T, QStringList>);
        auto reading = getStringList(setting.key);
        stored = co_await reading;
    }
    co_return stored ? stored : setting.defaultValue;
}

template <class T> QCoro::Task<void> Preferences::save(Setting<T> setting, T value)
{
    co_await write(setting.key, QVariant::fromValue(value));
}

template QCoro::Task<std::optional<QString>> Preferences::read(Setting<QString>);
template QCoro::Task<std::optional<qint64>> Preferences::read(Setting<qint64>);
template QCoro::Task<std::optional<bool>> Preferences::read(Setting<bool>);
template QCoro::Task<std::optional<QStringList>> Preferences::read(Setting<QStringList>);
template QCoro::Task<void> Preferences::save(Setting<QString>, QString);
template QCoro::Task<void> Preferences::save(Setting<qint64>, qint64);
template QCoro::Task<void> Preferences::save(Setting<bool>, bool);
template QCoro::Task<void> Preferences::save(Setting<QStringList>, QStringList);

#include "platform/preferences/preferences.h"

#include "platform/plugins/plugin_registry.h"
#include "platform/plugins/preferences_plugin.h"

#include <memory>

namespace {
std::unique_ptr<Preferences> &processPreferences()
{
    static std::unique_ptr<Preferences> instance;
    return instance;
}
} // namespace

PreferenceTypeError::PreferenceTypeError(const QString &key, const char *expected)
    : std::runtime_error(QStringLiteral("The stored value of \"%1\" is not %2")
                             .arg(key, QLatin1String(expected))
                             .toStdString())
{}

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

QCoro::Task<std::optional<QString>> Preferences::getString(QString key)
{
    const QVariant value = co_await lookup(key);
    if (!value.isValid())
        co_return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw PreferenceTypeError(key, "a text");
    co_return value.toString();
}

QCoro::Task<std::optional<qint64>> Preferences::getInt(QString key)
{
    const QVariant value = co_await lookup(key);
    if (!value.isValid())
        co_return std::nullopt;
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        throw PreferenceTypeError(key, "a whole number");
    co_return value.toLongLong();
}

QCoro::Task<std::optional<bool>> Preferences::getBool(QString key)
{
    const QVariant value = co_await lookup(key);
    if (!value.isValid())
        co_return std::nullopt;
    if (value.typeId() != QMetaType::Bool)
        throw PreferenceTypeError(key, "a bool");
    co_return value.toBool();
}

QCoro::Task<std::optional<QStringList>> Preferences::getStringList(QString key)
{
    const QVariant value = co_await lookup(key);
    if (!value.isValid())
        co_return std::nullopt;
    if (value.typeId() != QMetaType::QStringList)
        throw PreferenceTypeError(key, "a list of texts");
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

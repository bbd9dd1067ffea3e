#include "settings_preferences.h"

#include "preferences_registration.h"

#include "platform/plugins/plugin_registry.h"
#include "platform/storage/private_file.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace {
const QString intTag = QStringLiteral("int:");
const QString boolTag = QStringLiteral("bool:");
const QString textTag = QStringLiteral("text:");
// A list of texts as a JSON array: the ini format writes a list of one entry as a plain value
// and an empty one as no value at all.
const QString listTag = QStringLiteral("list:");
const QString group = QStringLiteral("preferences");
} // namespace

SettingsPreferences::SettingsPreferences()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("TARV"),
                                             QStringLiteral("TARV Printer")))
{
    keepPrivate();
}

SettingsPreferences::SettingsPreferences(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    keepPrivate();
}

void SettingsPreferences::keepPrivate()
{
#ifdef Q_OS_DARWIN
    // The native store there is the system's, which keeps its files itself.
    if (m_settings->format() != QSettings::IniFormat)
        return;
#endif
    // The file (the station's settings, its user's ids) is for its user only. Made so before the
    // first write: the atomic save that replaces it keeps the mode of the file it replaces.
    if (!makePrivateFile(m_settings->fileName()))
        qWarning().noquote() << "preferences: cannot make" << m_settings->fileName()
                             << "readable by its user only";
}

QVariant SettingsPreferences::encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QString(boolTag +
                       (value.toBool() ? QStringLiteral("true") : QStringLiteral("false")));
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString(intTag + QString::number(value.toLongLong()));
    case QMetaType::QString:
        return QString(textTag + value.toString());
    case QMetaType::QStringList:
        return QString(listTag + QString::fromUtf8(
                                     QJsonDocument(QJsonArray::fromStringList(value.toStringList()))
                                         .toJson(QJsonDocument::Compact)));
    default:
        throw std::invalid_argument("A preference value must be a text, a whole number, a bool "
                                    "or a list of texts");
    }
}

QVariant SettingsPreferences::decode(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QStringList)
        return stored;
    const QString text = stored.toString();
    if (text.startsWith(textTag))
        return text.mid(textTag.size());
    if (text.startsWith(boolTag))
        return text.mid(boolTag.size()) == QLatin1String("true");
    if (text.startsWith(listTag)) {
        const QJsonDocument document = QJsonDocument::fromJson(text.mid(listTag.size()).toUtf8());
        QStringList list;
        for (const QJsonValue &entry : document.array()) {
            if (!entry.isString())
                return QVariant(text);
            list.append(entry.toString());
        }
        return document.isArray() ? QVariant(list) : QVariant(text);
    }
    if (text.startsWith(intTag)) {
        bool ok = false;
        const qint64 number = text.mid(intTag.size()).toLongLong(&ok);
        return ok ? QVariant(number) : QVariant(text);
    }
    // Every text, number and bool is tagged: an untagged text is a list of one entry as earlier
    // versions wrote it.
    if (stored.typeId() == QMetaType::QString)
        return QStringList{text};
    return stored; // written by someone else: kept as it is
}

QCoro::Task<QVariantMap> SettingsPreferences::loadAll()
{
    m_settings->sync();
    if (m_settings->status() == QSettings::FormatError)
        throw std::runtime_error("The preference file is damaged: " +
                                 m_settings->fileName().toStdString());
    const int version = m_settings->value(versionKey, schemaVersion).toInt();
    if (version > schemaVersion)
        qWarning().noquote() << "preferences:" << m_settings->fileName()
                             << "was written by a newer version of the program; it is read but "
                                "left as it is";
    else if (!m_settings->contains(versionKey) && !m_settings->allKeys().isEmpty()) {
        // A file written before versions were kept: stamped as the first layout, or at the next
        // write when it cannot be now.
        m_settings->setValue(versionKey, schemaVersion);
        m_settings->sync();
    }
    QVariantMap values;
    m_settings->beginGroup(group);
    for (const auto &key : m_settings->childKeys())
        values.insert(key, decode(m_settings->value(key)));
    m_settings->endGroup();
    co_return values;
}

QCoro::Task<void> SettingsPreferences::write(QString key, QVariant value)
{
    refuseChangesToNewerFile();
    m_settings->setValue(group + u'/' + key, encode(value));
    flush();
    co_return;
}

QCoro::Task<void> SettingsPreferences::remove(QString key)
{
    refuseChangesToNewerFile();
    m_settings->remove(group + u'/' + key);
    flush();
    co_return;
}

QCoro::Task<void> SettingsPreferences::clear()
{
    refuseChangesToNewerFile();
    m_settings->remove(group);
    flush();
    co_return;
}

QCoro::Task<std::optional<QString>> SettingsPreferences::writtenByNewerProgram()
{
    co_return isOfNewerLayout() ? std::optional<QString>(m_settings->fileName()) : std::nullopt;
}

bool SettingsPreferences::isOfNewerLayout() const
{
    return m_settings->value(versionKey, schemaVersion).toInt() > schemaVersion;
}

void SettingsPreferences::refuseChangesToNewerFile() const
{
    if (isOfNewerLayout())
        throw std::runtime_error("The preference file " + m_settings->fileName().toStdString() +
                                 " was written by a newer version of the program and is left as "
                                 "it is");
}

void SettingsPreferences::flush()
{
    m_settings->setValue(versionKey, schemaVersion);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw std::runtime_error("Cannot write the preference file " +
                                 m_settings->fileName().toStdString());
}

void registerPreferencesPlugin(PluginRegistrar &registrar)
{
    registrar.provide<PreferencesPlugin>(std::make_shared<SettingsPreferences>());
}

#include "settings_preferences.h"

#include "preferences_registration.h"

#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/preferences/station_settings.h"
#include "core/platform/storage/disk_writer.h"
#include "core/platform/storage/private_file.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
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

// Touched on the writer's thread only. The QSettings is made there, so that its reading of the
// file happens there too.
class SettingsPreferences::File final
{
public:
    explicit File(std::function<std::unique_ptr<QSettings>()> make) : m_make(std::move(make)) {}

    QSettings &settings();
    bool isOfNewerLayout();
    // Writes the changes out; flush() also fails when the file does not take them.
    void sync();
    void flush();
    void close() { m_settings.reset(); }

private:
    // Settings files on disk are created, or tightened, to mode 0600.
    void keepPrivate();

    std::function<std::unique_ptr<QSettings>()> m_make;
    std::unique_ptr<QSettings> m_settings;
};

QSettings &SettingsPreferences::File::settings()
{
    if (!m_settings) {
        m_settings = m_make();
        keepPrivate();
    }
    return *m_settings;
}

SettingsPreferences::SettingsPreferences()
    : m_writer(DiskWriter::shared()), m_file(std::make_shared<File>([] {
          return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("TARV"),
                                             QStringLiteral("TARV Printer"));
      }))
{
    openPrivately();
}

SettingsPreferences::SettingsPreferences(const QString &iniPath)
    : m_writer(DiskWriter::shared()), m_file(std::make_shared<File>([iniPath] {
          return std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
      }))
{
    openPrivately();
}

void SettingsPreferences::openPrivately()
{
    // Once, as the store is made at the start: the file is its user's alone from the outset.
    m_writer->run<void>([file = m_file] { (void)file->settings(); }).waitForFinished();
}

SettingsPreferences::~SettingsPreferences()
{
    // Its own last changes are written as it goes (QSettings syncs when destroyed).
    m_writer->run<void>([file = m_file] { file->close(); }).waitForFinished();
}

template <class T> QCoro::Task<T> SettingsPreferences::onWriter(std::function<T(File &)> job)
{
    auto running = m_writer->run<T>([file = m_file, job = std::move(job)] { return job(*file); });
    co_return co_await running;
}

void SettingsPreferences::File::keepPrivate()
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
    auto loading = onWriter<QVariantMap>([](File &file) {
        QSettings &settings = file.settings();
        settings.sync();
        if (settings.status() == QSettings::FormatError)
            throw std::runtime_error("The preference file is damaged: " +
                                     settings.fileName().toStdString());
        const int version = settings.value(versionKey, schemaVersion).toInt();
        if (version > schemaVersion)
            qWarning().noquote() << "preferences:" << settings.fileName()
                                 << "was written by a newer version of the program; only the "
                                    "settings this version knows are written in it";
        else if (!settings.contains(versionKey) && !settings.allKeys().isEmpty()) {
            // A file written before versions were kept: stamped as the first layout, or at the
            // next write when it cannot be now.
            settings.setValue(versionKey, schemaVersion);
            file.sync();
        }
        QVariantMap values;
        settings.beginGroup(group);
        for (const auto &key : settings.childKeys())
            values.insert(key, decode(settings.value(key)));
        settings.endGroup();
        return values;
    });
    co_return co_await loading;
}

QCoro::Task<void> SettingsPreferences::write(QString key, QVariant value)
{
    // Encoded here: a value of a type the store cannot keep fails the caller at once.
    const QVariant encoded = encode(value);
    auto writing = onWriter<void>([key, encoded](File &file) {
        file.settings().setValue(group + u'/' + key, encoded);
        file.flush();
    });
    co_await writing;
}

QCoro::Task<void> SettingsPreferences::remove(QString key)
{
    auto removing = onWriter<void>([key](File &file) {
        file.settings().remove(group + u'/' + key);
        file.flush();
    });
    co_await removing;
}

QCoro::Task<void> SettingsPreferences::clear()
{
    auto clearing = onWriter<void>([](File &file) {
        QSettings &settings = file.settings();
        if (file.isOfNewerLayout()) {
            // Only the entries this version owns: the newer program's own stay as they are.
            for (const QString &key : station_settings::keys())
                settings.remove(group + u'/' + key);
        } else {
            settings.remove(group);
        }
        file.flush();
    });
    co_await clearing;
}

QCoro::Task<std::optional<QString>> SettingsPreferences::writtenByNewerProgram()
{
    auto asking = onWriter<std::optional<QString>>([](File &file) {
        return file.isOfNewerLayout() ? std::optional<QString>(file.settings().fileName())
                                      : std::nullopt;
    });
    co_return co_await asking;
}

bool SettingsPreferences::File::isOfNewerLayout()
{
    return settings().value(versionKey, schemaVersion).toInt() > schemaVersion;
}

void SettingsPreferences::File::sync()
{
    settings().sync();
    // The update QSettings asks its thread for is done already, and this thread runs no event
    // loop that would take it.
    QCoreApplication::removePostedEvents(&settings(), QEvent::UpdateRequest);
}

void SettingsPreferences::File::flush()
{
    QSettings &settings = this->settings();
    // A newer program's file keeps its version: its layout is still that program's.
    if (!isOfNewerLayout())
        settings.setValue(versionKey, schemaVersion);
    sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("Cannot write the preference file " +
                                 settings.fileName().toStdString());
}

void registerPreferencesPlugin(PluginRegistrar &registrar)
{
    registrar.provide<PreferencesPlugin>(std::make_shared<SettingsPreferences>());
}

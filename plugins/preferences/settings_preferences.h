#pragma once

#include "core/platform/plugins/preferences_plugin.h"

#include <QSettings>

#include <functional>
#include <memory>

class DiskWriter;

// Preferences kept by QSettings. Each write is flushed at once through QSettings' atomic
// save (a new file renamed over the old), so a crash between writes never leaves a torn file.
// The file is read and written on the disk writer's thread, in the order the calls are made, so
// the UI thread never waits for its sync; the QSettings object is made and used there only.
// Formats without types (ini) keep the type of whole numbers, bools and lists of texts in a tag
// of our own. The file is readable by its user only. A file a newer version of the program wrote
// keeps its version and every entry this version does not own: a write changes only its own
// entry, and a clear removes only the entries of the station's settings table.
class SettingsPreferences final : public PreferencesPlugin
{
public:
    SettingsPreferences();                                // the user's own store
    explicit SettingsPreferences(const QString &iniPath); // a given file (tests)
    // Waits for the writes handed over to be done.
    ~SettingsPreferences() override;
    SettingsPreferences(const SettingsPreferences &) = delete;
    SettingsPreferences &operator=(const SettingsPreferences &) = delete;

    QCoro::Task<QVariantMap> loadAll() override;
    QCoro::Task<void> write(QString key, QVariant value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> clear() override;
    QCoro::Task<std::optional<QString>> writtenByNewerProgram() override;

    static QVariant encode(const QVariant &value);
    static QVariant decode(const QVariant &stored);

    // The layout of the file, kept beside the preferences; a file without it is of version 1.
    static constexpr int schemaVersion = 1;
    static inline const QString versionKey = QStringLiteral("schema_version");

private:
    // The store's state on the writer's thread.
    class File;
    // Makes the QSettings (and its file private) on the writer's thread, and waits for it.
    void openPrivately();
    // Runs `job` on the writer's thread, after the calls made before.
    template <class T> QCoro::Task<T> onWriter(std::function<T(File &)> job);

    std::shared_ptr<DiskWriter> m_writer;
    std::shared_ptr<File> m_file;
};

#pragma once

#include "platform/plugins/preferences_plugin.h"

#include <QSettings>

#include <memory>

// Preferences kept by QSettings. Each write is flushed at once through QSettings' atomic
// save (a new file renamed over the old), so a crash between writes never leaves a torn file.
// Formats without types (ini) keep the type of whole numbers, bools and lists of texts in a tag
// of our own. The file is readable by its user only.
class SettingsPreferences final : public PreferencesPlugin
{
public:
    SettingsPreferences();                                // the user's own store
    explicit SettingsPreferences(const QString &iniPath); // a given file (tests)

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
    bool isOfNewerLayout() const;
    // A file of a newer program's layout is read but never changed.
    void refuseChangesToNewerFile() const;
    // Settings files on disk are created, or tightened, to mode 0600.
    void keepPrivate();
    void flush();

    std::unique_ptr<QSettings> m_settings;
};

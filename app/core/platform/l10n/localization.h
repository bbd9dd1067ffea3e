#pragma once

#include "core/platform/l10n/translations.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>
#include <QStringList>

#include <optional>

// The station's translations: one JSON file per locale (ja-JP, en-US), nested keys, "{}"
// placeholders, the chosen locale remembered in the preference store under "locale".
class Localization final : public QObject
{
    Q_OBJECT
public:
    static Localization &instance();
    explicit Localization(QObject *parent = nullptr);

    // Start-up: the remembered locale, else the system's, mapped to a supported one; then its
    // translations. A file that cannot be loaded leaves loadError() set instead of throwing.
    QCoro::Task<void> initialize();
    // Switches to localeName ("ja_JP", "en_US"): loads its file, relabels every screen and
    // remembers the choice. On a load failure the current texts stay and loadError() is set.
    QCoro::Task<void> setLocale(QString localeName);

    QString translate(const QString &key, const QStringList &arguments = {}) const;
    QLocale locale() const { return m_locale; }
    // "ja_JP" or "en_US".
    QString localeName() const { return m_localeName; }
    // Why the translations of the locale could not be loaded, if they could not.
    std::optional<QString> loadError() const { return m_loadError; }

    // Where the "<ll-CC>.json" files are; the packaged folder unless a test points elsewhere.
    void setTranslationFolder(const QString &folder) { m_folder = folder; }
    QString translationFolder() const { return m_folder; }

signals:
    // Every screen relabels on this.
    void localeChanged();
    void loadFailed(const QString &error);

private:
    QCoro::Task<std::optional<QString>> rememberedLocale();
    bool use(const QString &localeName);

    QString m_folder = QStringLiteral(":/assets/lang");
    QString m_localeName = QStringLiteral("ja_JP");
    QLocale m_locale{QLocale::Japanese, QLocale::Japan};
    Translations m_translations;
    std::optional<QString> m_loadError;
};

// The translation of key in the current language, with "{}" replaced by the arguments in order.
QString translate(const QString &key, const QStringList &arguments = {});

#include "core/platform/l10n/localization.h"

#include "core/platform/l10n/locale_choice.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"

#include <QDebug>

Localization &Localization::instance()
{
    static Localization localization;
    return localization;
}

Localization::Localization(QObject *parent) : QObject(parent) {}

QCoro::Task<void> Localization::initialize()
{
    const std::optional<QString> saved = co_await rememberedLocale();
    const QString requested = saved.value_or(QLocale::system().name());
    if (use(locale_choice::chooseLocale(requested)))
        emit localeChanged();
}

QCoro::Task<void> Localization::setLocale(QString localeName)
{
    if (!use(locale_choice::chooseLocale(localeName)))
        co_return;
    emit localeChanged();
    try {
        co_await Preferences::instance().setString(station_settings::locale.key, m_localeName);
    } catch (const std::exception &error) {
        // The switch itself stands; only the next start may come up in the old language.
        qWarning().noquote() << "Could not remember the locale:" << error.what();
    }
}

QCoro::Task<std::optional<QString>> Localization::rememberedLocale()
{
    try {
        co_return co_await Preferences::instance().read(station_settings::locale);
    } catch (const std::exception &error) {
        // The store cannot be read: the system locale decides instead. (A value of another type
        // is dropped by the store and reads as none.)
        qWarning().noquote() << "Ignoring the remembered locale:" << error.what();
        co_return std::nullopt;
    }
}

bool Localization::use(const QString &localeName)
{
    const QString path =
        m_folder + u'/' + locale_choice::languageTag(localeName) + QStringLiteral(".json");
    try {
        m_translations = Translations::load(path);
    } catch (const TranslationLoadError &error) {
        m_loadError = QString::fromStdString(error.what());
        qWarning().noquote() << *m_loadError;
        emit loadFailed(*m_loadError);
        return false;
    }
    m_loadError.reset();
    m_localeName = localeName;
    m_locale = QLocale(localeName);
    // Numbers and dates follow the language on screen.
    QLocale::setDefault(m_locale);
    return true;
}

QString Localization::translate(const QString &key, const QStringList &arguments) const
{
    return Translations::fill(m_translations.lookup(key).value_or(key), arguments);
}

QString translate(const QString &key, const QStringList &arguments)
{
    return Localization::instance().translate(key, arguments);
}

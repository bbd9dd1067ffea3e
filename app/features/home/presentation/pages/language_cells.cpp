#include "features/home/presentation/pages/language_cells.h"

#include "platform/async/unawaited.h"
#include "platform/l10n/locale_choice.h"
#include "platform/l10n/localization.h"
#include "platform/preferences/preferences.h"
#include "platform/preferences/station_settings.h"
#include "platform/screens/screen_requests.h"

namespace {

// The segment of the language on screen.
QList<bool> flagsOfLocaleInForce()
{
    const QString language = locale_choice::languageCodeOf(Localization::instance().locale());
    return language == QLatin1String("ja") ? QList<bool>{true, false} : QList<bool>{false, true};
}

} // namespace

const ValueCell<QList<bool>> languageBoolListProvider{[](Ref &) {
    if (ScreenRequests::current().currentContext().isNull())
        return QList<bool>{true, false};
    return flagsOfLocaleInForce();
}};

QStringList language_flags::toTexts(const QList<bool> &flags)
{
    QStringList texts;
    for (const bool flag : flags)
        texts.append(flag ? QStringLiteral("true") : QStringLiteral("false"));
    return texts;
}

QList<bool> language_flags::fromTexts(const QStringList &texts)
{
    QList<bool> flags;
    for (const QString &text : texts)
        flags.append(text.toLower() != QLatin1String("false"));
    return flags;
}

QList<bool> language_flags::selecting(int index)
{
    QList<bool> flags;
    for (qsizetype position = 0; position < locale_choice::supportedLocales().size(); ++position)
        flags.append(position == index);
    return flags;
}

QCoro::Task<void> addLanguageBool(QList<bool> flags)
{
    co_await Preferences::instance().setStringList(station_settings::languageFlags.key,
                                                   language_flags::toTexts(flags));
}

QCoro::Task<void> getLanguageBool(Ref ref)
{
    const auto stored =
        co_await Preferences::instance().getStringList(station_settings::languageFlags.key);
    // Nothing stored yet (the language came from the system): the switch shows the language on
    // screen rather than Japanese under English texts.
    ref.set(languageBoolListProvider,
            stored ? language_flags::fromTexts(*stored) : flagsOfLocaleInForce());
}

QCoro::Task<void> changeLanguage(Ref ref, NavigatorContext context, QString localeName)
{
    const qsizetype index = locale_choice::supportedLocales().indexOf(localeName);
    if (index >= 0)
        co_await addLanguageBool(language_flags::selecting(int(index)));
    // Without a navigator there are no screens to relabel: only the flags change.
    if (!context.isNull())
        co_await Localization::instance().setLocale(localeName);
    QLocale::setDefault(QLocale(locale_choice::languageTag(localeName)));
    co_await getLanguageBool(ref);
}

QCoro::Task<void> toggleLanguage(Ref ref, NavigatorContext context, int index)
{
    const QStringList &locales = locale_choice::supportedLocales();
    if (index < 0 || index >= locales.size())
        co_return;
    ref.set(languageBoolListProvider, language_flags::selecting(index));
    co_await changeLanguage(ref, context, locales.at(index));
}

std::function<void(int)> languageToggle(NavigatorContext context)
{
    return [context](int index) {
        unawaited(toggleLanguage(Ref(CellContainer::current()), context, index),
                  "switching the language");
    };
}

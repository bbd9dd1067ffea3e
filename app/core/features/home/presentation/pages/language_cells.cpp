/*
 * Keeps the two-entry language switch in a cell. A press is carried through to the stored flags,
 * the on-screen locale and Qt's default locale. The stored flags are then read back so the cell
 * matches storage. The cell's first value, and the fallback when nothing is stored, come from the
 * locale in force.
 */
#include "core/features/home/presentation/pages/language_cells.h"

#include "core/features/home/application/homepage_service.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/l10n/locale_choice.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/screens/screen_requests.h"

namespace {

// The segment of the language on screen.
QList<bool> flagsOfLocaleInForce()
{
    const QString language = locale_choice::languageCodeOf(Localization::instance().locale());
    // Example: a locale whose language code is "ja" gives [true, false]; any other code, such as
    // "en", gives [false, true].
    return language == QLatin1String("ja") ? QList<bool>{true, false} : QList<bool>{false, true};
}

} // namespace

const ValueCell<QList<bool>> languageBoolListProvider{[](Ref &) {
    // Read with no navigator context, the cell starts at [true, false].
    if (ScreenRequests::current().currentContext().isNull())
        return QList<bool>{true, false};
    return flagsOfLocaleInForce();
}};

QCoro::Task<void> addLanguageBool(Ref ref, QList<bool> flags)
{
    auto storing = ref.read(homePageServiceProvider)->addLanguageBool(std::move(flags));
    co_await storing;
}

QCoro::Task<void> getLanguageBool(Ref ref)
{
    auto reading = ref.read(homePageServiceProvider)->getLanguageBool();
    const std::optional<QList<bool>> stored = co_await reading;
    // Nothing stored yet (the language came from the system): the switch shows the language on
    // screen rather than Japanese under English texts.
    ref.set(languageBoolListProvider, stored ? *stored : flagsOfLocaleInForce());
}

QCoro::Task<void> changeLanguage(Ref ref, NavigatorContext context, QString localeName)
{
    const qsizetype index = locale_choice::supportedLocales().indexOf(localeName);
    // A name outside the supported locales stores no flags but still sets the locale.
    if (index >= 0)
        co_await addLanguageBool(ref, language_flags::selecting(int(index)));
    // Without a navigator there are no screens to relabel: only the flags change.
    if (!context.isNull())
        co_await Localization::instance().setLocale(localeName);
    QLocale::setDefault(QLocale(locale_choice::languageTag(localeName)));
    co_await getLanguageBool(ref);
}

QCoro::Task<void> toggleLanguage(Ref ref, NavigatorContext context, int index)
{
    const QStringList &locales = locale_choice::supportedLocales();
    // An index outside the supported locales changes nothing.
    if (index < 0 || index >= locales.size())
        co_return;
    // The cell changes first, so the switch moves before the slower locale change finishes.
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

/*
 * Maps a requested locale name to one of the two supported locales. parse reduces a name to a
 * current-form language code and country code, dropping encoding, modifier and script.
 * chooseLocale first looks for a supported locale that agrees in both, then in language alone,
 * then falls back to Japanese.
 */
#include "core/platform/l10n/locale_choice.h"

#include <QHash>
#include <QRegularExpression>

namespace {

struct LocaleParts
{
    QString language;
    QString country;
};

// Codes that ISO withdrew but that systems and old saves still carry.
const QHash<QString, QString> &oldLanguageCodes()
{
    static const QHash<QString, QString> codes{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("sh"), QStringLiteral("sr")},
    };
    return codes;
}

const QHash<QString, QString> &oldCountryCodes()
{
    static const QHash<QString, QString> codes{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return codes;
}

// "en_GB", "en-GB", "en_GB.UTF-8", "zh_Hant_TW" → language and country; scripts and encodings
// play no part in the choice.
LocaleParts parse(const QString &name)
{
    QString trimmed = name.trimmed();
    // Everything from the first "." or "@" goes. With neither present, left(-1) keeps the whole
    // string, so "de_DE@euro" becomes "de_DE" and "en" stays "en".
    trimmed = trimmed.left(trimmed.indexOf(QRegularExpression(QStringLiteral("[.@]"))));
    const QStringList parts = trimmed.split(QRegularExpression(QStringLiteral("[_-]")));
    LocaleParts result;
    result.language = locale_choice::currentLanguageCode(parts.value(0));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // Only a two-letter part, or a three-character part that starts with a digit, counts as a
        // country, so "es_419" takes "419". The first such part wins.
        if (part.size() == 2 || (part.size() == 3 && part.front().isDigit())) {
            result.country = locale_choice::currentCountryCode(part);
            break;
        }
    }
    return result;
}

} // namespace

const QStringList &locale_choice::supportedLocales()
{
    static const QStringList locales{QStringLiteral("ja_JP"), QStringLiteral("en_US")};
    return locales;
}

QString locale_choice::fallbackLocale()
{
    return QStringLiteral("ja_JP");
}

QString locale_choice::currentLanguageCode(const QString &code)
{
    const QString lower = code.toLower();
    // Lower-casing comes first, so "IW" also becomes "he". An unknown code comes back lower-cased.
    return oldLanguageCodes().value(lower, lower);
}

QString locale_choice::currentCountryCode(const QString &code)
{
    const QString upper = code.toUpper();
    return oldCountryCodes().value(upper, upper);
}

QString locale_choice::chooseLocale(const QString &requested)
{
    const LocaleParts wanted = parse(requested);
    // A supported locale serves the request when language and country agree.
    for (const QString &supported : supportedLocales()) {
        const LocaleParts offered = parse(supported);
        // "ja" fails this test against "ja_JP", because its empty country differs from "JP".
        if (offered.language == wanted.language && offered.country == wanted.country)
            return supported;
    }
    // Else the first one of the same language, whatever the country.
    for (const QString &supported : supportedLocales()) {
        // "en_GB" lands on "en_US" and "ja" on "ja_JP". "fr_FR", or an empty request, reaches the
        // fallback.
        if (parse(supported).language == wanted.language)
            return supported;
    }
    return fallbackLocale();
}

QString locale_choice::languageTag(const QString &localeName)
{
    QString tag = localeName;
    return tag.replace(u'_', u'-');
}

QString locale_choice::languageCodeOf(const QLocale &locale)
{
    return parse(locale.name()).language;
}

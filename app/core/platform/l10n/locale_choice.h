#pragma once

#include <QLocale>
#include <QString>

// Which of the station's two locales serves a requested one (a saved "ja_JP", the system's
// "en_GB", ...). The station speaks Japanese and English; everything else falls back to Japanese.
namespace locale_choice {

// The supported locales, in order: index 0 is Japanese, index 1 English.
const QStringList &supportedLocales();
QString fallbackLocale();

// A language or country code in its current form ("iw" → "he", "BU" → "MM").
QString currentLanguageCode(const QString &code);
QString currentCountryCode(const QString &code);

// The supported locale ("ja_JP" or "en_US") for a requested one written "ll", "ll_CC" or "ll-CC".
QString chooseLocale(const QString &requested);

// "ja_JP" → "ja-JP", the form of translation file names and language tags.
QString languageTag(const QString &localeName);
// The language code of a locale in its current form: "ja", "en", ...
QString languageCodeOf(const QLocale &locale);

} // namespace locale_choice

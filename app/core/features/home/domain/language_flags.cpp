/*
 * Converts the language switch's flags to and from their stored texts. Also builds the flags that
 * pick one supported locale.
 */
#include "core/features/home/domain/language_flags.h"

#include "core/platform/l10n/locale_choice.h"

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
    // "FALSE" reads as false, while "0" or "no" read as true.
    for (const QString &text : texts)
        flags.append(text.toLower() != QLatin1String("false"));
    return flags;
}

QList<bool> language_flags::selecting(int index)
{
    QList<bool> flags;
    // Gives one flag per supported locale. An index out of range gives all false.
    for (qsizetype position = 0; position < locale_choice::supportedLocales().size(); ++position)
        flags.append(position == index);
    return flags;
}

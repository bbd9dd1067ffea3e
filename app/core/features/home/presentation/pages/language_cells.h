#pragma once

#include "core/features/home/domain/language_flags.h"
#include "core/platform/cells/cells.h"
#include "core/platform/screens/navigator_context.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>

// The language switch: which of Japanese (position 0) and English (position 1) is selected.
// Exactly one entry is true; it starts from the locale on screen when first read.
extern const ValueCell<QList<bool>> languageBoolListProvider;

// Stores the switch state under "language_bool".
QCoro::Task<void> addLanguageBool(Ref ref, QList<bool> flags);
// Reads "language_bool" back into languageBoolListProvider ([true, false] when absent).
QCoro::Task<void> getLanguageBool(Ref ref);

// Switches the whole station to localeName ("ja_JP" or "en_US"): stores the flags, relabels
// every screen through the localisation facility when context exists, sets the default locale
// of numbers and dates, and reads the flags back into the cell.
QCoro::Task<void> changeLanguage(Ref ref, NavigatorContext context, QString localeName);

// The language switch was pressed at index: select it and switch the station to that language.
QCoro::Task<void> toggleLanguage(Ref ref, NavigatorContext context, int index);

// The press handler of a language switch: toggleLanguage on the running container, not waited for.
std::function<void(int)> languageToggle(NavigatorContext context);

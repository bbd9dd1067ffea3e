#pragma once

#include <QList>
#include <QStringList>

// The language switch's flags: position 0 Japanese, 1 English; exactly one is true.
namespace language_flags {

// [true, false] → ["true", "false"], the stored form.
QStringList toTexts(const QList<bool> &flags);
// A stored text is false exactly when it reads "false" in any case; "yes" is true.
QList<bool> fromTexts(const QStringList &texts);
// The flags that select the supported locale at index: 0 Japanese, 1 English.
QList<bool> selecting(int index);
} // namespace language_flags

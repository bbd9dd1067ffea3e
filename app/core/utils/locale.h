#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The language code the server answers in ("Content-Language"): the preference entry
// "lang_code" when one holds a text, otherwise "ja". The screens' own language does not change it.
QCoro::Task<QString> getLocale();

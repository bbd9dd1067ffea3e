#pragma once

// Decoding of "application/x-www-form-urlencoded" text, used for the login form and for
// request queries: '+' is a space and %XX escapes are UTF-8 bytes.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

using FormFields = QList<std::pair<QString, QString>>;

FormFields decodeForm(const QByteArray &encoded);

// The value of the first field of that name, or nothing when the field is absent.
std::optional<QString> formValue(const FormFields &fields, const QString &name);

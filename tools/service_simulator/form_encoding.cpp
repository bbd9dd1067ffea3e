/*
 * Splits form text on '&' and each pair on its first '=', decoding both sides; fields keep their
 * order and any duplicates, empty pairs are skipped, and formValue returns the first match.
 */
#include "form_encoding.h"

namespace {

QString decodeComponent(QByteArray component)
{
    // '+' must become a space before percent decoding, so that an escaped %2B still decodes to a
    // literal plus.
    component.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(component));
}

} // namespace

FormFields decodeForm(const QByteArray &encoded)
{
    FormFields fields;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            fields.append({decodeComponent(pair), QString()});
        else
            fields.append(
                {decodeComponent(pair.left(equals)), decodeComponent(pair.mid(equals + 1))});
    }
    return fields;
}

std::optional<QString> formValue(const FormFields &fields, const QString &name)
{
    for (const auto &[key, value] : fields) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

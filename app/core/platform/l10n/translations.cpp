/*
 * Loads one locale's JSON object and answers text lookups from it. fromBytes throws
 * TranslationLoadError on malformed or non-object input. lookup tries a key whole, then walks it
 * as a dotted path and caches each path that resolves. fill substitutes "{}" placeholders from
 * left to right.
 */
#include "core/platform/l10n/translations.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

TranslationLoadError::TranslationLoadError(const QString &message)
    : std::runtime_error(message.toStdString())
{}

Translations Translations::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TranslationLoadError(QStringLiteral("Unable to load the translation file %1: %2")
                                       .arg(path, file.errorString()));
    return fromBytes(file.readAll(), path);
}

Translations Translations::fromBytes(const QByteArray &bytes, const QString &source)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw TranslationLoadError(
            QStringLiteral("The translation file %1 is not valid JSON: %2 at offset %3")
                .arg(source, error.errorString())
                .arg(error.offset));
    if (!document.isObject())
        throw TranslationLoadError(
            QStringLiteral("The translation file %1 does not hold a JSON object").arg(source));
    return Translations(document.object());
}

std::optional<QString> Translations::lookup(const QString &key) const
{
    const auto whole = m_texts.constFind(key);
    // A whole key whose value is not a string falls through to the dotted walk.
    if (whole != m_texts.constEnd() && whole->isString())
        return whole->toString();
    if (!key.contains(u'.'))
        return std::nullopt;
    // Only successful walks are cached, so a missing dotted key is walked again on every call.
    const auto cached = m_resolved.constFind(key);
    if (cached != m_resolved.constEnd())
        return *cached;

    QJsonValue node(m_texts);
    // "general.report.type" reads general, then report, then type; a non-object on the way ends in
    // nothing.
    for (const QString &part : key.split(u'.')) {
        if (!node.isObject())
            return std::nullopt;
        node = node.toObject().value(part);
    }
    if (!node.isString())
        return std::nullopt;
    m_resolved.insert(key, node.toString());
    return node.toString();
}

QString Translations::fill(const QString &text, const QStringList &arguments)
{
    static const QString placeholder = QStringLiteral("{}");
    QString result = text;
    qsizetype from = 0;
    for (const QString &argument : arguments) {
        // Searching from `from` skips text already filled: "{} and {}" with "{}" and "x" gives "{}
        // and x". Surplus arguments are ignored, and a placeholder without an argument stays "{}".
        const qsizetype at = result.indexOf(placeholder, from);
        if (at < 0)
            break;
        result.replace(at, placeholder.size(), argument);
        // An argument that itself contains "{}" is text, not a placeholder.
        from = at + argument.size();
    }
    return result;
}

#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// The file of one locale could not be read or is not a JSON object.
class TranslationLoadError final : public std::runtime_error
{
public:
    explicit TranslationLoadError(const QString &message);
};

// The texts of one locale: a JSON object whose keys are looked up whole first ("logger"), then
// as dotted paths through nested objects ("general.report.type").
class Translations final
{
public:
    Translations() = default;
    explicit Translations(QJsonObject texts) : m_texts(std::move(texts)) {}

    // Reads and parses the file; throws TranslationLoadError with a readable reason.
    static Translations load(const QString &path);
    // Parses the bytes of a file; `source` names it in the error.
    static Translations fromBytes(const QByteArray &bytes, const QString &source);

    // The text of key, or nothing when the file lacks it (or holds no text there).
    std::optional<QString> lookup(const QString &key) const;

    // Fills the "{}" placeholders of text with the arguments, in order.
    static QString fill(const QString &text, const QStringList &arguments);

private:
    QJsonObject m_texts;
    // Dotted keys resolved once; whole-key hits need no cache.
    mutable QHash<QString, QString> m_resolved;
};

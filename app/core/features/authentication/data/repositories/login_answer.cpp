/*
 * Turns the login answer's bytes into a JSON object in three checked steps (UTF-8 decoding, JSON
 * parsing, the object check), each failing with its own std::runtime_error.
 */
#include "core/features/authentication/data/repositories/login_answer.h"

#include <QJsonDocument>
#include <QStringDecoder>

#include <stdexcept>

QJsonObject parseLoginAnswer(const QByteArray &body)
{
    // A stateless decoder holds no partial sequence for later input, so a cut-off final character
    // counts as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    if (decoder.hasError())
        throw std::runtime_error("The login answer is not UTF-8");
    QJsonParseError parseError;
    // fromJson takes bytes, so the decoded text is encoded back to UTF-8.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw std::runtime_error(
            QString(QStringLiteral("The login answer is not JSON: ") + parseError.errorString())
                .toStdString());
    // A valid array or scalar such as "[]" gets past the parse and is rejected here.
    if (!document.isObject())
        throw std::runtime_error("The login answer is not a JSON object");
    return document.object();
}

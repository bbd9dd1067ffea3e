#include "platform/error_reporting/sentry_envelope.h"

#include "platform/error_reporting/sentry_event.h"

#include <QJsonDocument>

QByteArray serializeEventEnvelope(const QJsonObject &event, const QString &dsn,
                                  const QDateTime &sentAt)
{
    const QJsonObject envelopeHeader{
        {QStringLiteral("event_id"), event.value(QStringLiteral("event_id"))},
        {QStringLiteral("dsn"), dsn},
        {QStringLiteral("sent_at"), sentAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("sdk"), QJsonObject{{QStringLiteral("name"), sentrySdkName()},
                                            {QStringLiteral("version"), sentrySdkVersion()}}},
    };
    // Compact JSON holds no raw line breaks, so every line of the envelope stays one line.
    const QByteArray payload = QJsonDocument(event).toJson(QJsonDocument::Compact);
    const QJsonObject itemHeader{
        {QStringLiteral("type"), QStringLiteral("event")},
        {QStringLiteral("length"), qint64(payload.size())},
        {QStringLiteral("content_type"), QStringLiteral("application/json")},
    };
    return QJsonDocument(envelopeHeader).toJson(QJsonDocument::Compact) + '\n' +
           QJsonDocument(itemHeader).toJson(QJsonDocument::Compact) + '\n' + payload + '\n';
}

QByteArray sentryAuthHeader(const QString &publicKey)
{
    return QByteArrayLiteral("Sentry sentry_key=") + publicKey.toUtf8() +
           QByteArrayLiteral(", sentry_version=7, sentry_client=") + sentrySdkName().toUtf8() +
           '/' + sentrySdkVersion().toUtf8();
}

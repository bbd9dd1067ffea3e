/*
 * Builds the bodies the transport posts: an envelope header line naming the key, send time and
 * client, then one item header line, then the item's compact JSON. It also builds the
 * authentication header value. Event and check-in envelopes differ only in the item type and in
 * the event id that the event envelope copies into its header.
 */
#include "core/platform/error_reporting/sentry_envelope.h"

#include "core/platform/error_reporting/sentry_event.h"

#include <QJsonDocument>

namespace {

QJsonObject envelopeHeader(const QString &dsn, const QDateTime &sentAt)
{
    return {
        {QStringLiteral("dsn"), dsn},
        {QStringLiteral("sent_at"), sentAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("sdk"), QJsonObject{{QStringLiteral("name"), sentrySdkName()},
                                            {QStringLiteral("version"), sentrySdkVersion()}}},
    };
}

QByteArray serializeEnvelope(const QJsonObject &header, const QString &itemType,
                             const QJsonObject &item)
{
    // Compact JSON holds no raw line breaks, so every line of the envelope stays one line.
    const QByteArray payload = QJsonDocument(item).toJson(QJsonDocument::Compact);
    // The length is the byte size of the UTF-8 payload, so a multi-byte character counts as more
    // than one.
    const QJsonObject itemHeader{
        {QStringLiteral("type"), itemType},
        {QStringLiteral("length"), qint64(payload.size())},
        {QStringLiteral("content_type"), QStringLiteral("application/json")},
    };
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' +
           QJsonDocument(itemHeader).toJson(QJsonDocument::Compact) + '\n' + payload + '\n';
}

} // namespace

QByteArray serializeEventEnvelope(const QJsonObject &event, const QString &dsn,
                                  const QDateTime &sentAt)
{
    QJsonObject header = envelopeHeader(dsn, sentAt);
    // Copied from the event's own JSON, so the envelope header and the payload carry the same id.
    header.insert(QStringLiteral("event_id"), event.value(QStringLiteral("event_id")));
    return serializeEnvelope(header, QStringLiteral("event"), event);
}

QByteArray serializeCheckInEnvelope(const QJsonObject &checkIn, const QString &dsn,
                                    const QDateTime &sentAt)
{
    return serializeEnvelope(envelopeHeader(dsn, sentAt), QStringLiteral("check_in"), checkIn);
}

QByteArray sentryAuthHeader(const QString &publicKey)
{
    // The key comes from the parsed DSN; the client name and version are the same ones that events
    // and envelope headers carry.
    return QByteArrayLiteral("Sentry sentry_key=") + publicKey.toUtf8() +
           QByteArrayLiteral(", sentry_version=7, sentry_client=") + sentrySdkName().toUtf8() +
           '/' + sentrySdkVersion().toUtf8();
}

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The body of one envelope carrying one item: the envelope header line, the item header line
// with the payload's length in UTF-8 bytes, then the payload, separated by LF.
QByteArray serializeEventEnvelope(const QJsonObject &event, const QString &dsn,
                                  const QDateTime &sentAt);
QByteArray serializeCheckInEnvelope(const QJsonObject &checkIn, const QString &dsn,
                                    const QDateTime &sentAt);

// The X-Sentry-Auth header value for a public key.
QByteArray sentryAuthHeader(const QString &publicKey);

#pragma once

// The fake Sentry ingest endpoint of the error-reporting tests, seen from a test: the one the test
// run started (TARV_TEST_SENTRY_URL), or one of the test's own started with
// scripts/services/sentry-ingest and stopped when this object goes.

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

struct ReceivedEnvelopes
{
    // Entries of the endpoint: event (or check_in), envelope_header, item_header, auth, project,
    // status, held.
    QJsonArray events;
    QJsonArray checkIns;
    QJsonArray rejected;

    QStringList eventIds() const;
    // The check-ins' payloads, in the order they arrived.
    QList<QJsonObject> checkInPayloads() const;
};

class SentryIngestEndpoint final
{
public:
    SentryIngestEndpoint();
    ~SentryIngestEndpoint();
    SentryIngestEndpoint(const SentryIngestEndpoint &) = delete;
    SentryIngestEndpoint &operator=(const SentryIngestEndpoint &) = delete;

    // Empty when the endpoint is there; otherwise what went wrong.
    QString problem() const { return m_problem; }
    QString dsn(const QString &publicKey, const QString &projectId) const;

    // POST /control/<route>: "respond", "hold", "release", "reset".
    bool control(const QString &route, const QJsonObject &body = {});
    ReceivedEnvelopes received();
    // What the endpoint holds once it has at least `count` envelopes (kept or rejected), or after
    // 10 s.
    ReceivedEnvelopes waitForEnvelopes(int count);

private:
    QByteArray request(const QString &route, const QByteArray &body, bool post);

    QNetworkAccessManager m_network;
    QUrl m_url;
    QString m_problem;
    std::unique_ptr<QTemporaryDir> m_ownFolder;
};

#include "sentry_ingest_endpoint.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>

namespace {

QString ingestScript()
{
    return qEnvironmentVariable("TARV_SOURCE_DIR") +
           QStringLiteral("/scripts/services/sentry-ingest");
}

QCoro::Task<QByteArray> answerOf(QNetworkReply *reply)
{
    std::unique_ptr<QNetworkReply> owned(reply);
    co_await owned.get();
    co_return owned->error() == QNetworkReply::NoError ? owned->readAll() : QByteArray();
}

} // namespace

QStringList ReceivedEnvelopes::eventIds() const
{
    QStringList ids;
    for (const auto &entry : events)
        ids << entry.toObject().value("event").toObject().value("event_id").toString();
    return ids;
}

QList<QJsonObject> ReceivedEnvelopes::checkInPayloads() const
{
    QList<QJsonObject> payloads;
    for (const auto &entry : checkIns)
        payloads << entry.toObject().value("check_in").toObject();
    return payloads;
}

SentryIngestEndpoint::SentryIngestEndpoint()
{
    QString url = qEnvironmentVariable("TARV_TEST_SENTRY_URL");
    if (url.isEmpty()) {
        m_ownFolder = std::make_unique<QTemporaryDir>();
        if (QProcess::execute(ingestScript(), {QStringLiteral("start"), m_ownFolder->path()}) !=
            0) {
            m_problem = QStringLiteral("could not start ") + ingestScript();
            return;
        }
        QFile env(m_ownFolder->filePath(QStringLiteral("sentry-ingest.env")));
        if (env.open(QIODevice::ReadOnly))
            url = QString::fromUtf8(env.readAll()).trimmed().section(QLatin1Char('='), 1);
    }
    m_url = QUrl(url);
    if (!m_url.isValid() || m_url.port() <= 0)
        m_problem = QStringLiteral("no fake ingest endpoint at \"") + url + u'"';
}

SentryIngestEndpoint::~SentryIngestEndpoint()
{
    if (!m_ownFolder)
        return;
    control(QStringLiteral("release"));
    QProcess::execute(ingestScript(), {QStringLiteral("stop"), m_ownFolder->path()});
}

QString SentryIngestEndpoint::dsn(const QString &publicKey, const QString &projectId) const
{
    return QStringLiteral("http://%1@127.0.0.1:%2/%3")
        .arg(publicKey)
        .arg(m_url.port())
        .arg(projectId);
}

QByteArray SentryIngestEndpoint::request(const QString &route, const QByteArray &body, bool post)
{
    QNetworkRequest request(m_url.resolved(QUrl(route)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return QCoro::waitFor(answerOf(post ? m_network.post(request, body) : m_network.get(request)));
}

bool SentryIngestEndpoint::control(const QString &route, const QJsonObject &body)
{
    return !request(QStringLiteral("/control/") + route, QJsonDocument(body).toJson(), true)
                .isEmpty();
}

ReceivedEnvelopes SentryIngestEndpoint::received()
{
    const QJsonObject all =
        QJsonDocument::fromJson(request(QStringLiteral("/received"), {}, false)).object();
    return {all.value("events").toArray(), all.value("check_ins").toArray(),
            all.value("rejected").toArray()};
}

ReceivedEnvelopes SentryIngestEndpoint::waitForEnvelopes(int count)
{
    ReceivedEnvelopes now;
    (void)QTest::qWaitFor(
        [&] {
            now = received();
            return now.events.size() + now.checkIns.size() + now.rejected.size() >= count;
        },
        10000);
    return now;
}

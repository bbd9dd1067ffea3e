#include "core/platform/error_reporting/sentry_transport.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "core/platform/error_reporting/error_reporting_log.h"
#include "core/platform/error_reporting/sentry_envelope.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QtConcurrent>

namespace {

// The endpoint's answer is a short JSON ("{"id": ...}"); this is far beyond it.
constexpr qint64 maxAnswerBytes = 64 * 1024;
constexpr qint64 keptAnswerBytes = 300;
// Keeps Qt's network thread from taking in more than this ahead of the reads here.
constexpr qint64 answerReadBufferBytes = 16 * 1024;

} // namespace

SentryTransport::SentryTransport(SentryDsn dsn, int maxQueuedEvents,
                                 std::chrono::milliseconds sendTimeout, QObject *parent)
    : QObject(parent), m_dsn(std::move(dsn)), m_maxQueuedEvents(std::max(1, maxQueuedEvents)),
      m_sendTimeout(sendTimeout)
{
    // One lookup at a time, in the order of the events.
    m_symbolizer.setMaxThreadCount(1);
}

SentryTransport::~SentryTransport()
{
    // Ends the send under way; its coroutine resumes here, sees m_closing and stops.
    m_closing = true;
    m_queue.clear();
    if (m_inFlight)
        m_inFlight->abort();
}

bool SentryTransport::isRateLimited(SentryCategory category) const
{
    return m_rateLimits.isLimited(appClock().now(), category);
}

QString SentryTransport::PendingItem::name() const
{
    return category == SentryCategory::Monitor ? QStringLiteral("check-in ") + checkIn.checkInId
                                               : QStringLiteral("event ") + event.eventId;
}

void SentryTransport::enqueue(SentryEvent event, StackTrace stackTrace)
{
    PendingItem item;
    item.event = std::move(event);
    item.stackTrace = std::move(stackTrace);
    push(std::move(item));
}

bool SentryTransport::enqueue(SentryCheckIn checkIn)
{
    PendingItem item;
    item.category = SentryCategory::Monitor;
    item.checkIn = std::move(checkIn);
    return push(std::move(item));
}

bool SentryTransport::push(PendingItem item)
{
    if (isRateLimited(item.category)) {
        qCInfo(lcErrorReporting).noquote()
            << item.name() << "dropped: rate limited until"
            << m_rateLimits.limitedUntil(item.category).toUTC().toString(Qt::ISODate);
        return false;
    }
    if (int(m_queue.size()) >= m_maxQueuedEvents) {
        qCWarning(lcErrorReporting).noquote()
            << m_queue.front().name() << "dropped: too many items waiting";
        m_queue.pop_front();
    }
    m_queue.push_back(std::move(item));
    if (!m_draining) {
        m_draining = true;
        unawaited(drain(), "sending error reports");
    }
    return true;
}

QCoro::Task<void> SentryTransport::drain()
{
    QPointer<SentryTransport> self(this);
    while (!m_closing && !m_queue.empty()) {
        PendingItem pending = std::move(m_queue.front());
        m_queue.pop_front();
        if (isRateLimited(pending.category)) {
            qCInfo(lcErrorReporting).noquote() << pending.name() << "dropped: rate limited";
            continue;
        }
        m_busy = true;
        QByteArray body;
        if (pending.category == SentryCategory::Monitor) {
            body = serializeCheckInEnvelope(pending.checkIn.toJson(), m_dsn.text, appClock().now());
        } else {
            pending.event.frames = co_await lookUpFrames(std::move(pending.stackTrace));
            if (!self || m_closing)
                co_return;
            body = serializeEventEnvelope(pending.event.toJson(), m_dsn.text, appClock().now());
        }
        co_await send(std::move(body), pending.name());
        if (!self || m_closing)
            co_return;
        m_busy = false;
    }
    m_draining = false;
}

QCoro::Task<QList<StackFrame>> SentryTransport::lookUpFrames(StackTrace stackTrace)
{
    if (stackTrace.isEmpty())
        co_return QList<StackFrame>{};
    // g++ 12 destroys a lambda written inside a co_await expression twice: keep it out of one.
    auto lookup = QtConcurrent::run(&m_symbolizer, [stackTrace] { return stackTrace.frames(); });
    co_return co_await lookup;
}

QCoro::Task<void> SentryTransport::send(QByteArray body, QString name)
{
    QPointer<SentryTransport> self(this);

    QNetworkRequest request(m_dsn.envelopeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader("X-Sentry-Auth", sentryAuthHeader(m_dsn.publicKey));

    QNetworkReply *reply = m_network.post(request, body);
    m_inFlight = reply;
    const auto cleanUp = qScopeGuard([reply] { reply->deleteLater(); });

    // The endpoint answers with a short JSON: what is kept of the body is its start, and an answer
    // announced or received larger than the cap is cut off rather than buffered.
    QByteArray answerStart;
    qint64 answerBytes = 0;
    bool tooLarge = false;
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(answerReadBufferBytes); }, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, &tooLarge] {
        bool known = false;
        const qint64 announced =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > maxAnswerBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply,
            [reply, &answerStart, &answerBytes, &tooLarge] {
                const QByteArray chunk = reply->readAll();
                answerBytes += chunk.size();
                if (answerStart.size() < keptAnswerBytes)
                    answerStart += chunk.left(keptAnswerBytes - answerStart.size());
                if (answerBytes > maxAnswerBytes && !tooLarge) {
                    tooLarge = true;
                    reply->abort();
                }
            });

    bool timedOut = false;
    auto limit = appClock().createTimer();
    limit->setSingleShot(true);
    connect(limit.get(), &ClockTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    limit->start(m_sendTimeout);

    // Through the signal, as the HTTP client waits: QCoro's awaiter of replies is the one part of
    // QCoro in a library of its own, which the station then need not load.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    if (!self || m_closing)
        co_return;
    m_inFlight = nullptr;
    if (reply->isOpen()) // an aborted reply has nothing more to read
        answerStart += reply->readAll().left(keptAnswerBytes - answerStart.size());
    handleAnswer(reply, name, timedOut, tooLarge, answerStart);
}

void SentryTransport::handleAnswer(QNetworkReply *reply, const QString &name, bool timedOut,
                                   bool tooLarge, const QByteArray &answerStart)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_rateLimits.update(status, reply->rawHeader("X-Sentry-Rate-Limits"),
                        reply->rawHeader("Retry-After"), appClock().now());

    if (tooLarge) {
        qCWarning(lcErrorReporting).noquote()
            << name << "answer cut off: larger than" << maxAnswerBytes << "bytes";
    } else if (timedOut) {
        qCWarning(lcErrorReporting).noquote()
            << name << "not sent: no answer within"
            << std::chrono::duration_cast<std::chrono::seconds>(m_sendTimeout).count() << "s";
    } else if (status == 0) {
        qCWarning(lcErrorReporting).noquote() << name << "not sent:" << reply->errorString();
    } else if (status == 429) {
        qCWarning(lcErrorReporting).noquote()
            << name << "refused: rate limited until"
            << m_rateLimits.limitedUntil(SentryCategory::Error).toUTC().toString(Qt::ISODate);
    } else if (status < 200 || status >= 300) {
        qCWarning(lcErrorReporting).noquote()
            << name << "refused with HTTP" << status << ":" << QString::fromUtf8(answerStart);
    } else {
        qCDebug(lcErrorReporting).noquote() << name << "sent";
    }
}

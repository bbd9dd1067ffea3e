/*
 * Queues events and check-ins and sends them one at a time from a single coroutine. push() drops
 * rate-limited items, and the oldest item when the queue is full, then starts drain() if it is not
 * running. drain() resolves frames and builds each envelope. send() posts it under one time limit,
 * and handleAnswer() feeds the reply into the rate limits and logs the outcome. m_closing and a
 * QPointer stop the coroutines once the transport is gone.
 */
#include "core/platform/error_reporting/sentry_transport.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "core/platform/error_reporting/error_reporting_log.h"
#include "core/platform/error_reporting/sentry_envelope.h"

#include "core/platform/http/http_transport.h"

namespace {

// The endpoint's answer is a short JSON ("{"id": ...}"); this is far beyond it.
constexpr qint64 maxAnswerBytes = 64 * 1024;
// Only this much of the answer body is kept, for the log line of a refusal.
constexpr qint64 keptAnswerBytes = 300;

} // namespace

// A maximum below one becomes one, so a push always finds room after dropping the front.
SentryTransport::SentryTransport(SentryDsn dsn, int maxQueuedEvents,
                                 std::chrono::milliseconds sendTimeout, QObject *parent)
    : QObject(parent), m_dsn(std::move(dsn)), m_maxQueuedEvents(std::max(1, maxQueuedEvents)),
      m_sendTimeout(sendTimeout)
{}

SentryTransport::~SentryTransport()
{
    // The send under way runs to its end or its time limit; its coroutine then sees that this is
    // gone and stops.
    m_closing = true;
    m_queue.clear();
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
    // Limits are checked again in drain(), because a limit may arrive while an item waits.
    if (isRateLimited(item.category)) {
        qCInfo(lcErrorReporting).noquote()
            << item.name() << "dropped: rate limited until"
            << m_rateLimits.limitedUntil(item.category).toUTC().toString(Qt::ISODate);
        return false;
    }
    // When full, the oldest waiting item goes whatever its category: with a maximum of 30, the
    // 31st push drops the first.
    if (int(m_queue.size()) >= m_maxQueuedEvents) {
        qCWarning(lcErrorReporting).noquote()
            << m_queue.front().name() << "dropped: too many items waiting";
        m_queue.pop_front();
    }
    m_queue.push_back(std::move(item));
    // Only a push that finds no drain running starts one; later pushes just extend the queue it
    // walks.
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
        // The item leaves the queue before any await, so items pushed during its send are counted
        // against the maximum without it.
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
            // One lookup at a time, in the order of the events: the queue drains one by one.
            pending.event.frames = co_await pending.stackTrace.frames();
            // The lookup suspends the coroutine; if the transport was destroyed meanwhile, self is
            // null and none of its members may be touched.
            if (!self || m_closing)
                co_return;
            // sent_at is read when the body is built, after the frame lookup, not when the item
            // was queued.
            body = serializeEventEnvelope(pending.event.toJson(), m_dsn.text, appClock().now());
        }
        co_await send(std::move(body), pending.name());
        if (!self || m_closing)
            co_return;
        m_busy = false;
    }
    // Reached only once the queue is empty; the next push starts a new drain.
    m_draining = false;
}

QCoro::Task<void> SentryTransport::send(QByteArray body, QString name)
{
    QPointer<SentryTransport> self(this);

    ApiRequest request;
    request.method = "POST";
    request.url = m_dsn.envelopeUrl;
    request.setHeader("Content-Type", "application/x-sentry-envelope");
    request.setHeader("X-Sentry-Auth", sentryAuthHeader(m_dsn.publicKey));
    request.body = std::move(body);
    // One limit on the whole send; the endpoint answers with a short JSON, and an answer announced
    // or received larger than the cap is cut off rather than buffered.
    request.idleTimeout = m_sendTimeout;
    request.totalTimeout = m_sendTimeout;
    request.maxBodyBytes = maxAnswerBytes;

    SentAnswer answer;
    try {
        // Only HttpTransportError is caught; its flags tell whether the size cap or the time limit
        // ended the exchange.
        QCoro::Task<ApiResponse> exchange = sendRequest(std::move(request));
        const ApiResponse response = co_await exchange;
        answer.status = response.status;
        answer.rateLimits = response.header("X-Sentry-Rate-Limits");
        answer.retryAfter = response.header("Retry-After");
        answer.start = response.body.left(keptAnswerBytes);
    } catch (const HttpTransportError &error) {
        answer.tooLarge = error.tooLarge();
        answer.timedOut = error.timedOut();
        answer.failure = QString::fromStdString(error.what());
    }
    if (!self || m_closing)
        co_return;
    handleAnswer(name, answer);
}

void SentryTransport::handleAnswer(const QString &name, const SentAnswer &answer)
{
    const int status = answer.status;
    const bool tooLarge = answer.tooLarge;
    const bool timedOut = answer.timedOut;
    // The limits are updated before anything is logged, so the 429 line below prints the new
    // deadline.
    m_rateLimits.update(status, answer.rateLimits, answer.retryAfter, appClock().now());

    // The order matters: a cut-off answer or a timeout is reported before any status, and status 0
    // is logged with the transport's failure text.
    if (tooLarge) {
        qCWarning(lcErrorReporting).noquote()
            << name << "answer cut off: larger than" << maxAnswerBytes << "bytes";
    } else if (timedOut) {
        qCWarning(lcErrorReporting).noquote()
            << name << "not sent: no answer within"
            << std::chrono::duration_cast<std::chrono::seconds>(m_sendTimeout).count() << "s";
    } else if (status == 0) {
        qCWarning(lcErrorReporting).noquote() << name << "not sent:" << answer.failure;
    } else if (status == 429) {
        qCWarning(lcErrorReporting).noquote()
            << name << "refused: rate limited until"
            << m_rateLimits.limitedUntil(SentryCategory::Error).toUTC().toString(Qt::ISODate);
    } else if (status < 200 || status >= 300) {
        qCWarning(lcErrorReporting).noquote()
            << name << "refused with HTTP" << status << ":" << QString::fromUtf8(answer.start);
    } else {
        qCDebug(lcErrorReporting).noquote() << name << "sent";
    }
}

#pragma once

#include "core/platform/error_reporting/sentry_check_in.h"
#include "core/platform/error_reporting/sentry_dsn.h"
#include "core/platform/error_reporting/sentry_event.h"
#include "core/platform/error_reporting/sentry_rate_limits.h"
#include "core/platform/error_reporting/stack_trace.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <deque>

// Sends events and check-ins to the endpoint of a DSN in the background, one at a time and in
// order. The queue is bounded (the oldest waiting item is dropped), every request has a time limit
// on the app clock, and rate limits of the endpoint are honoured by dropping items while they
// last; a failed send is not tried again. The names, files and lines of stack frames are looked up
// by the helper program before each event is sent (each lookup reads the debug information afresh
// and takes a moment; the event loop runs on). Failures go to the diagnostic log only.
class SentryTransport final : public QObject
{
    Q_OBJECT
public:
    SentryTransport(SentryDsn dsn, int maxQueuedEvents, std::chrono::milliseconds sendTimeout,
                    QObject *parent = nullptr);
    ~SentryTransport() override;

    // Returns at once; the frames of the trace are added to the event before it is sent.
    void enqueue(SentryEvent event, StackTrace stackTrace);
    // Returns at once; false when the check-in is dropped at once (rate limited).
    bool enqueue(SentryCheckIn checkIn);
    // Items waiting or on their way.
    int pendingCount() const { return int(m_queue.size()) + (m_busy ? 1 : 0); }
    bool isRateLimited(SentryCategory category = SentryCategory::Error) const;

private:
    // An error event (with the trace its frames are looked up from) or a check-in.
    struct PendingItem
    {
        SentryCategory category = SentryCategory::Error;
        SentryEvent event;
        StackTrace stackTrace;
        SentryCheckIn checkIn;

        // How the diagnostic log names it: "event <id>", "check-in <id>".
        QString name() const;
    };

    // False when the item is dropped at once.
    bool push(PendingItem item);
    QCoro::Task<void> drain();
    // What came of one send: the endpoint's answer, or why there was none.
    struct SentAnswer
    {
        int status = 0; // 0: no answer
        QByteArray rateLimits;
        QByteArray retryAfter;
        QByteArray start; // the first bytes of the answer's body
        bool timedOut = false;
        bool tooLarge = false;
        QString failure;
    };

    QCoro::Task<void> send(QByteArray body, QString name);
    void handleAnswer(const QString &name, const SentAnswer &answer);

    SentryDsn m_dsn;
    int m_maxQueuedEvents;
    std::chrono::milliseconds m_sendTimeout;
    std::deque<PendingItem> m_queue;
    SentryRateLimits m_rateLimits;
    bool m_draining = false;
    bool m_busy = false;
    bool m_closing = false;
};

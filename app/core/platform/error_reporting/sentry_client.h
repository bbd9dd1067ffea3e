#pragma once

#include "core/platform/error_reporting/sentry_check_in.h"
#include "core/platform/error_reporting/sentry_options.h"
#include "core/platform/error_reporting/sentry_scope.h"
#include "core/platform/error_reporting/stack_trace.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class SentryTransport;
struct SentryEvent;

// The station's client of the Sentry envelope protocol. Every call returns at once and never
// throws; events are sent in the background. Without a DSN it accepts every call and sends
// nothing. Its own failures go to the "tarv.error_reporting" log category.
class SentryClient final : public QObject
{
    Q_OBJECT
public:
    explicit SentryClient(QObject *parent = nullptr);
    ~SentryClient() override;

    // The client of the process.
    static SentryClient &instance();
    // Starts the client of the process with the options the callback fills in, then runs the
    // application. A failing callback leaves reporting off; the application runs either way.
    static void init(const std::function<void(SentryOptions &)> &configure,
                     const std::function<void()> &runApplication = {});

    // (Re)starts this client; events still waiting from an earlier start are dropped.
    void start(SentryOptions options);
    bool isEnabled() const { return m_transport != nullptr; }
    const SentryOptions &options() const { return m_options; }

    // The id of the event (32 lowercase hex digits), or absent when reporting is off.
    std::optional<QString> captureError(std::exception_ptr error, const StackTrace &stackTrace);
    std::optional<QString> captureMessage(const QString &message, const StackTrace &stackTrace);
    // Sends a check-in of a monitor (with the release and environment of the start) behind the
    // events waiting, under the same queue, limits and time limits. The check-in's id, or absent
    // when reporting is off or check-ins are rate limited.
    std::optional<QString> captureCheckIn(SentryCheckIn checkIn);

    // Travels with the next error reports; an invalid timestamp is set to now.
    void addBreadcrumb(SentryBreadcrumb breadcrumb);
    void configureScope(const std::function<void(SentryScope &)> &configure);
    const SentryScope &scope() const { return m_scope; }

    // Events and check-ins waiting to be sent or on their way.
    int pendingEventCount() const;

private:
    std::optional<QString> capture(SentryEvent event, const StackTrace &stackTrace);
    QJsonObject contexts() const;

    SentryOptions m_options;
    SentryScope m_scope;
    QJsonObject m_machineContexts;
    QDateTime m_startTime;
    std::unique_ptr<SentryTransport> m_transport;
};

/*
 * Runs the error-reporting client. start() checks the options and records the start time; given a
 * DSN that parses, it gathers machine contexts and builds the transport that queues and sends.
 * Without such a DSN no transport is built and nothing is sent. Each capture fills an event from
 * the shared scope (breadcrumbs, user), the options (release, environment) and the contexts, then
 * hands it to the transport and returns the new id. Failures while starting and while building an
 * event are logged to lcErrorReporting rather than thrown.
 */
#include "core/platform/error_reporting/sentry_client.h"

#include "core/platform/clock/clock.h"
#include "core/platform/error_reporting/debug_image.h"
#include "core/platform/error_reporting/error_reporting_log.h"
#include "core/platform/error_reporting/sentry_dsn.h"
#include "core/platform/error_reporting/sentry_event.h"
#include "core/platform/error_reporting/sentry_transport.h"
#include "core/platform/plugins/error_reporting_plugin.h"
#include "core/platform/plugins/plugin_registry.h"

#include <QCoreApplication>

SentryClient::SentryClient(QObject *parent) : QObject(parent) {}

SentryClient::~SentryClient() = default;

SentryClient &SentryClient::instance()
{
    // Lives until the process ends: tearing down a network manager after the application
    // object is gone is not safe.
    static auto *client = new SentryClient;
    return *client;
}

void SentryClient::init(const std::function<void(SentryOptions &)> &configure,
                        const std::function<void()> &runApplication)
{
    SentryOptions options;
    try {
        // A throw from configure or start leaves reporting off but does not stop the application:
        // runApplication runs either way.
        configure(options);
        instance().start(std::move(options));
    } catch (const std::exception &error) {
        qCWarning(lcErrorReporting) << "error reporting stays off:" << error.what();
    } catch (...) {
        qCWarning(lcErrorReporting) << "error reporting stays off: unknown failure";
    }
    if (runApplication)
        runApplication();
}

void SentryClient::start(SentryOptions options)
{
    // The old transport is dropped first. A restart with a missing or bad DSN then leaves nothing
    // sending through the old one.
    m_transport.reset();
    if (options.tracesSampleRate < 0.0 || options.tracesSampleRate > 1.0) {
        qCWarning(lcErrorReporting)
            << "traces sample rate" << options.tracesSampleRate << "is outside 0..1; clamped";
        // A rate of 1.5 becomes 1.0 and -0.2 becomes 0.0: it is warned about, not refused.
        options.tracesSampleRate = std::clamp(options.tracesSampleRate, 0.0, 1.0);
    }
    m_options = std::move(options);
    m_scope.setMaxBreadcrumbs(m_options.maxBreadcrumbs);
    // This moment, on the app clock, is the app_start_time that contexts() puts into every event.
    m_startTime = appClock().now();

    // A DSN of only whitespace counts as none. Returning here leaves no transport.
    if (m_options.dsn.trimmed().isEmpty()) {
        qCInfo(lcErrorReporting) << "no DSN: error reports are not sent";
        return;
    }
    QString problem;
    auto dsn = SentryDsn::parse(m_options.dsn, &problem);
    if (!dsn) {
        qCWarning(lcErrorReporting).noquote() << "error reports are not sent:" << problem;
        return;
    }

    // Cleared, so that contexts from an earlier start do not stay when no plug-in is found now.
    m_machineContexts = {};
    if (const auto machine = PluginRegistry::instance().find<ErrorReportingPlugin>()) {
        m_machineContexts.insert(QStringLiteral("os"), machine->osContext());
        m_machineContexts.insert(QStringLiteral("device"), machine->deviceContext());
    } else {
        qCWarning(lcErrorReporting) << "no error reporting plug-in: events carry no os/device";
    }
    m_transport = std::make_unique<SentryTransport>(std::move(*dsn), m_options.maxQueuedEvents,
                                                    m_options.sendTimeout);
}

std::optional<QString> SentryClient::captureError(std::exception_ptr error,
                                                  const StackTrace &stackTrace)
{
    if (!isEnabled())
        return std::nullopt;
    SentryEvent event;
    event.error = describeError(std::move(error));
    return capture(std::move(event), stackTrace);
}

std::optional<QString> SentryClient::captureMessage(const QString &message,
                                                    const StackTrace &stackTrace)
{
    if (!isEnabled())
        return std::nullopt;
    SentryEvent event;
    event.message = message;
    return capture(std::move(event), stackTrace);
}

std::optional<QString> SentryClient::captureCheckIn(SentryCheckIn checkIn)
{
    if (!isEnabled())
        return std::nullopt;
    // Each check-in gets a fresh id, and the release and environment from the options, replacing
    // whatever the caller set.
    checkIn.checkInId = newSentryEventId();
    checkIn.release = m_options.release;
    checkIn.environment = m_options.environment;
    const QString checkInId = checkIn.checkInId;
    // capture() returns its id without checking anything from enqueue. Here, a check-in that
    // enqueue refuses yields none.
    if (!m_transport->enqueue(std::move(checkIn)))
        return std::nullopt;
    return checkInId;
}

std::optional<QString> SentryClient::capture(SentryEvent event, const StackTrace &stackTrace)
{
    // Anything thrown while building or queuing the event is logged and yields none, so reporting
    // an error does not raise another.
    try {
        event.eventId = newSentryEventId();
        event.timestamp = appClock().now();
        event.breadcrumbs = m_scope.breadcrumbs();
        event.user = m_scope.user();
        event.release = m_options.release;
        event.environment = m_options.environment;
        event.contexts = contexts();
        // Found now, while the modules the frames lie in are surely loaded.
        event.debugImages = debugImagesContaining(stackTrace.addresses());
        const QString eventId = event.eventId;
        m_transport->enqueue(std::move(event), stackTrace);
        return eventId;
    } catch (const std::exception &error) {
        qCWarning(lcErrorReporting) << "could not build an event:" << error.what();
    } catch (...) {
        qCWarning(lcErrorReporting) << "could not build an event";
    }
    return std::nullopt;
}

void SentryClient::addBreadcrumb(SentryBreadcrumb breadcrumb)
{
    // A breadcrumb without a valid timestamp gets the present moment in UTC. One the caller dated
    // keeps its time.
    if (!breadcrumb.timestamp.isValid())
        breadcrumb.timestamp = appClock().now().toUTC();
    m_scope.addBreadcrumb(std::move(breadcrumb));
}

void SentryClient::configureScope(const std::function<void(SentryScope &)> &configure)
{
    try {
        // Only std::exception is caught: a throw of anything else from configure reaches the
        // caller.
        configure(m_scope);
    } catch (const std::exception &error) {
        qCWarning(lcErrorReporting) << "configuring the scope failed:" << error.what();
    }
}

int SentryClient::pendingEventCount() const
{
    // Zero when no transport was built, as before start() or without a usable DSN.
    return m_transport ? m_transport->pendingCount() : 0;
}

QJsonObject SentryClient::contexts() const
{
    // The os and device contexts gathered by start() form the base. The app context is built anew
    // for each event.
    QJsonObject contexts = m_machineContexts;
    QJsonObject app{
        {QStringLiteral("type"), QStringLiteral("app")},
        {QStringLiteral("app_start_time"), m_startTime.toUTC().toString(Qt::ISODateWithMs)}};
    // The name and version are left out when empty rather than sent as empty strings.
    if (!QCoreApplication::applicationName().isEmpty())
        app.insert(QStringLiteral("app_name"), QCoreApplication::applicationName());
    if (!m_options.release.isEmpty())
        app.insert(QStringLiteral("app_version"), m_options.release);
    contexts.insert(QStringLiteral("app"), app);
    return contexts;
}

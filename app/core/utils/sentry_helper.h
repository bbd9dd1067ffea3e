#pragma once

#include "core/platform/error_reporting/stack_trace.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class SentryClient;

// The application's only access to error reporting. Nothing here throws or makes its caller
// wait for the network; the caller's own reaction to a failure goes on either way.
class SentryHelper final
{
public:
    explicit SentryHelper(SentryClient &client);

    // The one helper of the run, bound to the client the start-up initialises.
    static std::shared_ptr<SentryHelper> instance();

    // Reports a caught failure; the event id, or absent when it could not be reported.
    QCoro::Task<std::optional<QString>> sendError(std::exception_ptr error, StackTrace stackTrace);
    // Reports a failure the station itself noticed, told by `message`, with the caller's stack.
    QCoro::Task<void> sendErrorMessage(QString message);
    // Leaves a trail entry (time now in UTC, level info) for the next error report.
    QCoro::Task<void> addBreadrumb(QString message);
    // Sets the signed-in user of the reports from {"id": company id, "username": user id}.
    void loadUser(const QMap<QString, QString> &user);

private:
    SentryClient *m_client;
};

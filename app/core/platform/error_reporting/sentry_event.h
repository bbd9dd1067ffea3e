#pragma once

#include "core/platform/error_reporting/sentry_scope.h"
#include "core/platform/error_reporting/stack_trace.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

// The name the client gives itself in events and in its authentication header.
QString sentrySdkName();
QString sentrySdkVersion();

// 32 lowercase hexadecimal digits.
QString newSentryEventId();

struct SentryErrorDescription
{
    QString type;
    QString value;
};

// The type and text of a caught failure; never throws.
SentryErrorDescription describeError(std::exception_ptr error);

// One error event as it is sent. Texts that could carry a secret are scrubbed in toJson().
struct SentryEvent
{
    QString eventId;
    QDateTime timestamp;
    QString level = QStringLiteral("error");
    // An error event carries the failure; a message event carries only its text.
    std::optional<SentryErrorDescription> error;
    QString message;
    QList<StackFrame> frames; // innermost first, as taken
    QList<SentryBreadcrumb> breadcrumbs;
    std::optional<SentryUser> user;
    QString release;
    std::optional<QString> environment;
    QJsonObject contexts;

    QJsonObject toJson() const;
};

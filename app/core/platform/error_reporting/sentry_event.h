#pragma once

#include "core/platform/error_reporting/debug_image.h"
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

// The type and text of a caught failure, as the title of its event shows them; never throws. The
// type leaves out the anonymous namespace; the text is the failure's reportedText() where it has
// one (reported_failure.h), else its text form without the "Exception: " in front.
SentryErrorDescription describeError(std::exception_ptr error);

// One error event as it is sent. In toJson(), texts that could carry a secret are scrubbed,
// addresses lose their query, and the user's home folder is shown as "~" wherever it appears.
struct SentryEvent
{
    QString eventId;
    QDateTime timestamp;
    QString level = QStringLiteral("error");
    // An error event carries the failure; a message event carries only its text.
    std::optional<SentryErrorDescription> error;
    QString message;
    QList<StackFrame> frames; // innermost first, as taken
    // The modules the frames lie in, so that the service can resolve bare addresses.
    QList<DebugImage> debugImages;
    QList<SentryBreadcrumb> breadcrumbs;
    std::optional<SentryUser> user;
    QString release;
    std::optional<QString> environment;
    QJsonObject contexts;

    QJsonObject toJson() const;
};

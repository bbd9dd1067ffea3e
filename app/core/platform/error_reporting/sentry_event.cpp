#include "core/platform/error_reporting/sentry_event.h"

#include "core/platform/logging/secret_scrubber.h"

#include <QJsonArray>
#include <QUuid>

#include <boost/core/demangle.hpp>

namespace {

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonObject stacktraceJson(const QList<StackFrame> &frames)
{
    // The protocol lists frames oldest first: the reverse of how they were taken.
    QJsonArray values;
    for (auto frame = frames.crbegin(); frame != frames.crend(); ++frame) {
        QJsonObject value{{QStringLiteral("instruction_addr"),
                           QString(QStringLiteral("0x") + QString::number(frame->address, 16))}};
        if (!frame->function.isEmpty())
            value.insert(QStringLiteral("function"), frame->function);
        if (!frame->fileName.isEmpty())
            value.insert(QStringLiteral("filename"), frame->fileName);
        if (frame->line > 0)
            value.insert(QStringLiteral("lineno"), frame->line);
        values.append(value);
    }
    return {{QStringLiteral("frames"), values}};
}

QJsonObject breadcrumbsJson(const QList<SentryBreadcrumb> &breadcrumbs)
{
    QJsonArray values;
    for (const auto &breadcrumb : breadcrumbs)
        values.append(QJsonObject{{QStringLiteral("timestamp"), utcText(breadcrumb.timestamp)},
                                  {QStringLiteral("message"), scrubSecrets(breadcrumb.message)},
                                  {QStringLiteral("level"), breadcrumb.level}});
    return {{QStringLiteral("values"), values}};
}

} // namespace

QString sentrySdkName()
{
    return QStringLiteral("tarv.qt");
}

QString sentrySdkVersion()
{
    return QStringLiteral("1.0.0");
}

QString newSentryEventId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

SentryErrorDescription describeError(std::exception_ptr error)
{
    if (!error)
        return {QStringLiteral("UnknownError"), QStringLiteral("no error was given")};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return {QString::fromStdString(boost::core::demangle(typeid(exception).name())),
                QString::fromUtf8(exception.what())};
    } catch (...) {
        return {QStringLiteral("UnknownError"),
                QStringLiteral("a failure that is not a std::exception")};
    }
}

QJsonObject SentryEvent::toJson() const
{
    QJsonObject event{
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("timestamp"), utcText(timestamp)},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), level},
        {QStringLiteral("sdk"), QJsonObject{{QStringLiteral("name"), sentrySdkName()},
                                            {QStringLiteral("version"), sentrySdkVersion()}}},
    };
    if (!release.isEmpty())
        event.insert(QStringLiteral("release"), release);
    if (environment && !environment->isEmpty())
        event.insert(QStringLiteral("environment"), *environment);
    if (user) {
        event.insert(QStringLiteral("user"),
                     QJsonObject{{QStringLiteral("id"), user->id},
                                 {QStringLiteral("username"), user->username}});
    }
    if (!breadcrumbs.isEmpty())
        event.insert(QStringLiteral("breadcrumbs"), breadcrumbsJson(breadcrumbs));
    if (!contexts.isEmpty())
        event.insert(QStringLiteral("contexts"), contexts);

    if (error) {
        QJsonObject exception{
            {QStringLiteral("type"), error->type},
            {QStringLiteral("value"), scrubSecrets(error->value)},
            {QStringLiteral("mechanism"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("generic")},
                         {QStringLiteral("handled"), true}}},
        };
        if (!frames.isEmpty())
            exception.insert(QStringLiteral("stacktrace"), stacktraceJson(frames));
        event.insert(QStringLiteral("exception"),
                     QJsonObject{{QStringLiteral("values"), QJsonArray{exception}}});
    } else {
        event.insert(QStringLiteral("message"),
                     QJsonObject{{QStringLiteral("formatted"), scrubSecrets(message)}});
        if (!frames.isEmpty()) {
            const QJsonObject thread{{QStringLiteral("current"), true},
                                     {QStringLiteral("crashed"), false},
                                     {QStringLiteral("stacktrace"), stacktraceJson(frames)}};
            event.insert(QStringLiteral("threads"),
                         QJsonObject{{QStringLiteral("values"), QJsonArray{thread}}});
        }
    }
    return event;
}

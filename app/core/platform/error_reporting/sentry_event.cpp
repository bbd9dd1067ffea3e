/*
 * Turns a captured failure or message into the JSON of one event. describeError names a caught
 * exception, and SentryEvent holds what the client gathered. toJson() then lays it out: it
 * reverses the frames, scrubs texts and strips address queries, adds the module list, and finally
 * replaces the home folder throughout the whole object. Each helper in the anonymous namespace
 * builds one member of that object.
 */
#include "core/platform/error_reporting/sentry_event.h"

#include "core/platform/error_reporting/reported_failure.h"
#include "core/platform/logging/secret_scrubber.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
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
        // The address is written as unpadded lowercase hex, so 4198400 becomes "0x401000".
        // Function, file and line are added only when known, and a line only when above zero.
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

// A text an event carries: no secret, and no address's query, which may hold a signature and
// changes with every call (a title that changes is a new issue at the service each time).
QString eventText(const QString &text)
{
    static const QRegularExpression query(
        QStringLiteral(R"(\b([a-zA-Z][a-zA-Z0-9+.-]*://[^\s?#"'<>]*)[?#][^\s"'<>]*?)"
                       R"((?=[:,;.)]?(?:\s|$|["'<>])))"));
    QString result = scrubSecrets(text);
    // Only group 1 is kept, so a fragment is cut along with the query.
    result.replace(query, QStringLiteral("\\1"));
    return result;
}

// Breadcrumb messages pass through eventText like every other text. Timestamps are written in UTC
// with milliseconds, whatever zone the breadcrumb carried.
QJsonObject breadcrumbsJson(const QList<SentryBreadcrumb> &breadcrumbs)
{
    QJsonArray values;
    for (const auto &breadcrumb : breadcrumbs)
        values.append(QJsonObject{{QStringLiteral("timestamp"), utcText(breadcrumb.timestamp)},
                                  {QStringLiteral("message"), eventText(breadcrumb.message)},
                                  {QStringLiteral("level"), breadcrumb.level}});
    return {{QStringLiteral("values"), values}};
}

QString hexAddress(quint64 address)
{
    return QStringLiteral("0x") + QString::number(address, 16);
}

// As the native SDKs list the modules of an event: what the service needs to find each module's
// debug information.
QJsonObject debugMetaJson(const QList<DebugImage> &images)
{
    QJsonArray values;
    for (const DebugImage &image : images) {
        // Every image is typed "elf". code_id and debug_id are written only as a pair, and only
        // when the image has a code id; an image without one still lists its file, base address
        // and size.
        QJsonObject value{{QStringLiteral("type"), QStringLiteral("elf")},
                          {QStringLiteral("code_file"), image.codeFile},
                          {QStringLiteral("image_addr"), hexAddress(image.imageAddress)},
                          {QStringLiteral("image_size"), qint64(image.imageSize)}};
        if (!image.codeId.isEmpty()) {
            value.insert(QStringLiteral("code_id"), image.codeId);
            value.insert(QStringLiteral("debug_id"), image.debugId);
        }
        values.append(value);
    }
    return {{QStringLiteral("images"), values}};
}

// The user's home folder as "~" in every text of the event: a path names its user.
QJsonValue withHomeAsTilde(const QJsonValue &value, const QRegularExpression &home)
{
    // Walks every string, array element and object member at any depth. Numbers, booleans and null
    // come back unchanged, and object keys are never rewritten.
    if (value.isString())
        return value.toString().replace(home, QStringLiteral("~"));
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto element = array.begin(); element != array.end(); ++element)
            *element = withHomeAsTilde(*element, home);
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member)
            *member = withHomeAsTilde(*member, home);
        return object;
    }
    return value;
}

QJsonObject withHomeAsTilde(const QJsonObject &event)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    // A root home would turn every slash not followed by a name character into "~", so the event
    // is returned untouched.
    if (home.isEmpty() || home == QLatin1String("/"))
        return event;
    // The folder itself, not a longer name that starts like it ("/home/al" in "/home/alice").
    const QRegularExpression pattern(QRegularExpression::escape(home) +
                                     QStringLiteral(R"((?![\w.-]))"));
    return withHomeAsTilde(QJsonValue(event), pattern).toObject();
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
    // Id128 gives the UUID's 32 hex digits with no braces or dashes.
    return QUuid::createUuid().toString(QUuid::Id128);
}

SentryErrorDescription describeError(std::exception_ptr error)
{
    // A null pointer gets a fixed description rather than being rethrown.
    if (!error)
        return {QStringLiteral("UnknownError"), QStringLiteral("no error was given")};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        // typeid of the caught reference gives the dynamic type, so a subclass is named by its own
        // demangled name: "ns::(anonymous namespace)::Oops" becomes "ns::Oops".
        QString type = QString::fromStdString(boost::core::demangle(typeid(exception).name()));
        type.remove(QStringLiteral("(anonymous namespace)::"));
        const auto *reported = dynamic_cast<const ReportedFailure *>(&exception);
        // A ReportedFailure whose reportedText is empty falls through to what().
        if (reported && !reported->reportedText().isEmpty())
            return {type, reported->reportedText()};
        QString value = QString::fromUtf8(exception.what());
        // The station's own failures put it in front of their text, which says nothing here.
        const QString prefix = QStringLiteral("Exception: ");
        // Only a leading prefix is removed: "Exception: disk full" becomes "disk full", and the
        // same words later in the text stay.
        if (value.startsWith(prefix))
            value.remove(0, prefix.size());
        return {type, value};
    } catch (...) {
        return {QStringLiteral("UnknownError"),
                QStringLiteral("a failure that is not a std::exception")};
    }
}

QJsonObject SentryEvent::toJson() const
{
    // These fields are in every event. The ones below are inserted only when set, so an empty
    // release or environment never reaches the service as an empty string.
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

    // An error event puts its frames on the exception. A message event has no exception, so its
    // frames go on a single current, non-crashed thread instead.
    if (error) {
        QJsonObject exception{
            {QStringLiteral("type"), error->type},
            {QStringLiteral("value"), eventText(error->value)},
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
                     QJsonObject{{QStringLiteral("formatted"), eventText(message)}});
        if (!frames.isEmpty()) {
            const QJsonObject thread{{QStringLiteral("current"), true},
                                     {QStringLiteral("crashed"), false},
                                     {QStringLiteral("stacktrace"), stacktraceJson(frames)}};
            event.insert(QStringLiteral("threads"),
                         QJsonObject{{QStringLiteral("values"), QJsonArray{thread}}});
        }
    }
    if (!debugImages.isEmpty())
        event.insert(QStringLiteral("debug_meta"), debugMetaJson(debugImages));
    // The home-folder pass runs last over the finished object, so it reaches every text: titles,
    // breadcrumbs, user, frame file names, module paths and contexts.
    return withHomeAsTilde(event);
}

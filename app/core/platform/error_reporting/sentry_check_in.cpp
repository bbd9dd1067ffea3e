/*
 * Turns a cron monitor check-in into the JSON object that is sent, and builds monitor slugs within
 * the endpoint's characters and length. toJson() leaves out release and environment when they are
 * empty, and adds the schedule only when monitorConfig is set. sentryMonitorSlug() cleans the
 * joined parts; if the result is too long, it shortens it and appends a hash of the uncleaned
 * text.
 */
#include "core/platform/error_reporting/sentry_check_in.h"

#include <QCryptographicHash>
#include <QStringList>

namespace {

constexpr qsizetype hashLength = 8;

bool allowedInSlug(QChar character)
{
    return (character >= u'a' && character <= u'z') || (character >= u'0' && character <= u'9') ||
           character == u'_' || character == u'-';
}

QChar asciiLower(QChar character)
{
    // Only A to Z are lowered. Every other character is passed on unchanged for allowedInSlug to
    // judge.
    return character >= u'A' && character <= u'Z' ? QChar(character.unicode() + (u'a' - u'A'))
                                                  : character;
}

} // namespace

QJsonObject SentryCheckIn::toJson() const
{
    QJsonObject checkIn{
        {QStringLiteral("check_in_id"), checkInId},
        {QStringLiteral("monitor_slug"), monitorSlug},
        {QStringLiteral("status"),
         status == Status::Ok ? QStringLiteral("ok") : QStringLiteral("error")},
    };
    if (!release.isEmpty())
        checkIn.insert(QStringLiteral("release"), release);
    if (environment && !environment->isEmpty())
        checkIn.insert(QStringLiteral("environment"), *environment);
    if (monitorConfig) {
        // The schedule is always an interval in minutes: an intervalMinutes of 5 expects a
        // check-in every 5 minutes.
        const QJsonObject schedule{{QStringLiteral("type"), QStringLiteral("interval")},
                                   {QStringLiteral("value"), monitorConfig->intervalMinutes},
                                   {QStringLiteral("unit"), QStringLiteral("minute")}};
        checkIn.insert(
            QStringLiteral("monitor_config"),
            QJsonObject{{QStringLiteral("schedule"), schedule},
                        {QStringLiteral("checkin_margin"), monitorConfig->marginMinutes}});
    }
    return checkIn;
}

QString sentryMonitorSlug(const QStringList &parts)
{
    const QString joined = parts.join(u'-');
    QString slug;
    slug.reserve(joined.size());
    for (const QChar original : joined) {
        const QChar character = asciiLower(original);
        // A written "-" is handled like a disallowed character, so written and replaced dashes
        // fold into one separator and none starts the slug. "  Station/A--1 " becomes
        // "station-a-1".
        if (allowedInSlug(character) && character != u'-')
            slug += character;
        else if (!slug.isEmpty() && !slug.endsWith(u'-'))
            slug += u'-';
    }
    while (slug.endsWith(u'-'))
        slug.chop(1);
    if (slug.size() <= sentryMonitorSlugMaxLength)
        return slug;

    // The hash is taken from the joined text before cleaning. Inputs that clean to the same long
    // slug but differ in case or punctuation therefore get different endings.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256)
                                .toHex()
                                .left(hashLength));
    // 50 - 8 - 1 leaves 41 characters; then "-" and 8 hex digits make exactly 50. A dash left at
    // the cut is dropped to avoid a double dash, which can make the result shorter than 50.
    slug.truncate(sentryMonitorSlugMaxLength - hashLength - 1);
    while (slug.endsWith(u'-'))
        slug.chop(1);
    return slug + u'-' + hash;
}

/*
 * Derives every moment from the server's clock by subtracting fetchLookBack, adding windowAdvance
 * or subtracting a limit. fetchWindow picks where a fetch asks from, watermarkAfterAnswer reuses
 * it to judge whether an answer may move the watermark, and forgetIdsAdmittedBefore bounds the
 * admitted ids by that watermark.
 */
#include "core/features/home/engine/fetch_window.h"

namespace {

QDateTime before(const QDateTime &moment, std::chrono::seconds span)
{
    return moment.addSecs(-span.count());
}

} // namespace

QDateTime referenceMoment(const QDateTime &fetchStart)
{
    return before(fetchStart, fetchLookBack);
}

FetchWindow fetchWindow(const std::optional<QDateTime> &watermark, const QDateTime &serverNow,
                        bool serverClockKnown, std::chrono::hours limit)
{
    const QDateTime reference = referenceMoment(serverNow);
    if (!watermark)
        return {reference, std::nullopt};
    // Example: the server reads 10:00:00, so the reference is 09:58:30; a watermark of 09:57:00
    // resumes at 09:58:00, 30 s inside the previous fetch. With a 24 h limit, a two-day-old
    // watermark asks from 09:58:30 the day before and reports the skipped span as missed.
    const QDateTime resumeAt = watermark->addSecs(windowAdvance.count());
    if (serverClockKnown && resumeAt > reference)
        return {reference, std::nullopt};
    const QDateTime earliest = before(reference, limit);
    if (resumeAt >= earliest)
        return {resumeAt, std::nullopt};
    return {earliest, std::make_pair(resumeAt, earliest)};
}

std::optional<QDateTime> watermarkAfterAnswer(const std::optional<QDateTime> &startedFrom,
                                              const std::optional<QDateTime> &current,
                                              const QDateTime &askedSince,
                                              const QDateTime &serverStart,
                                              const QDateTime &serverAnswered,
                                              std::chrono::hours limit)
{
    const QDateTime reference = referenceMoment(serverStart);
    // A watermark later than the reference moment of the answer time cannot come from this server,
    // so it drops to this fetch's reference.
    if (current && *current > referenceMoment(serverAnswered))
        return reference;
    if (askedSince > fetchWindow(startedFrom, serverStart, true, limit).since)
        return current;
    if (current && *current >= reference)
        return current;
    return reference;
}

std::optional<QDateTime> forgetIdsAdmittedBefore(const std::optional<QDateTime> &watermark)
{
    if (!watermark)
        return std::nullopt;
    // Example: a watermark of 12:00 resumes at 12:01, so ids admitted before 10:01 can go.
    return before(watermark->addSecs(windowAdvance.count()), admittedIdMargin);
}

QString datetimeText(const QDateTime &moment, int microsecondsWithinMillisecond)
{
    const QDateTime local = moment.toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Example: 7 microseconds are appended as "007".
    if (microsecondsWithinMillisecond != 0)
        text +=
            QStringLiteral("%1").arg(microsecondsWithinMillisecond % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

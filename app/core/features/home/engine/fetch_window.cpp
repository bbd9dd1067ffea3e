#include "core/features/home/engine/fetch_window.h"

QDateTime referenceMoment(const QDateTime &fetchStart)
{
    return fetchStart.addSecs(-fetchLookBack.count());
}

CatchUp catchUpFrom(const QDateTime &watermark, const QDateTime &reference,
                    std::chrono::hours limit)
{
    const QDateTime resumeAt = watermark.addSecs(windowAdvance.count());
    if (resumeAt > reference)
        return {}; // the watermark lies ahead of this clock: the usual window, ids prevent reprints
    const QDateTime earliest = reference.addSecs(-std::chrono::seconds(limit).count());
    if (resumeAt >= earliest)
        return {watermark, std::nullopt};
    return {earliest.addSecs(-windowAdvance.count()), std::make_pair(resumeAt, earliest)};
}

QDateTime windowStart(const QDateTime &reference, const std::optional<QDateTime> &lastSuccess)
{
    return lastSuccess ? lastSuccess->addSecs(windowAdvance.count()) : reference;
}

QDateTime rebasedAfterStepBack(const QDateTime &lastSuccess, std::chrono::milliseconds stepBack,
                               const QDateTime &reference, std::chrono::hours limit)
{
    const QDateTime earliest = reference.addSecs(-std::chrono::seconds(limit).count());
    const QDateTime moved = lastSuccess.addMSecs(-std::max<qint64>(stepBack.count(), 0));
    if (moved >= lastSuccess || lastSuccess <= earliest)
        return lastSuccess;
    return std::max(moved, earliest);
}

std::chrono::milliseconds wallClockStep(const QDateTime &wallThen,
                                        std::chrono::milliseconds elapsedThen,
                                        const QDateTime &wallNow,
                                        std::chrono::milliseconds elapsedNow)
{
    return std::chrono::milliseconds(wallThen.msecsTo(wallNow)) - (elapsedNow - elapsedThen);
}

std::optional<QDateTime> forgetIdsAdmittedBefore(const std::optional<QDateTime> &lastSuccess)
{
    if (!lastSuccess)
        return std::nullopt;
    return windowStart(*lastSuccess, lastSuccess)
        .addSecs(-std::chrono::seconds(admittedIdMargin).count());
}

QString datetimeText(const QDateTime &moment, int microsecondsWithinMillisecond)
{
    const QDateTime local = moment.toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microsecondsWithinMillisecond != 0)
        text +=
            QStringLiteral("%1").arg(microsecondsWithinMillisecond % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

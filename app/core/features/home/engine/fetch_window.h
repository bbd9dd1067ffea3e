#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

// Which completed services a fetch asks for. Each fetch looks back 90 seconds from its start;
// after a fetch whose answer arrived, the next one asks from 60 seconds after that fetch's
// reference moment, so consecutive windows overlap by about 30 seconds.
inline constexpr std::chrono::seconds fetchLookBack{90};
inline constexpr std::chrono::seconds windowAdvance{60};

QDateTime referenceMoment(const QDateTime &fetchStart);

// The first fetch of a run for an account whose watermark (the reference moment of its newest
// answered fetch) is known: it asks from there, but never further back than `limit` before
// `reference`, and never from a moment after it (a clock set back meanwhile).
struct CatchUp
{
    // What the first fetch takes as the last answered reference moment; none: the usual 90 s.
    std::optional<QDateTime> lastSuccess;
    // The span that is not fetched because it lies beyond the limit.
    std::optional<std::pair<QDateTime, QDateTime>> missed;
};
CatchUp catchUpFrom(const QDateTime &watermark, const QDateTime &reference,
                    std::chrono::hours limit);
QDateTime windowStart(const QDateTime &reference, const std::optional<QDateTime> &lastSuccess);

// The last answered reference moment after the wall clock was set back by `stepBack` (positive)
// since that fetch: moved back by the step, so that the window goes on from the same moment of
// the server's day rather than from one the clock has not reached again, but never further back
// than `limit` before `reference`, and never forward.
QDateTime rebasedAfterStepBack(const QDateTime &lastSuccess, std::chrono::milliseconds stepBack,
                               const QDateTime &reference, std::chrono::hours limit);
// How far the wall clock moved apart from the elapsed time between two readings: negative when
// it was set back, positive when set forward.
std::chrono::milliseconds wallClockStep(const QDateTime &wallThen,
                                        std::chrono::milliseconds elapsedThen,
                                        const QDateTime &wallNow,
                                        std::chrono::milliseconds elapsedNow);
// A difference smaller than this is the two clocks' drift, not a step.
inline constexpr std::chrono::seconds wallStepTolerance{2};

// Admitted ids are remembered this long past the earliest moment a later fetch can ask for, as
// room for a server clock ahead of the station's.
inline constexpr std::chrono::hours admittedIdMargin{2};
// Before which moment admitted ids can be forgotten: no later fetch of the run reaches back past
// the window after the last answered one (lastSuccess only moves on), and what the catch-up of a
// later run reaches is known to the state file. None before the first answered fetch.
std::optional<QDateTime> forgetIdsAdmittedBefore(const std::optional<QDateTime> &lastSuccess);

// Local time in ISO 8601 extended form without a zone: "2024-05-01T09:59:30.000", with three
// more digits when the microseconds within the millisecond are not zero.
QString datetimeText(const QDateTime &moment, int microsecondsWithinMillisecond = 0);

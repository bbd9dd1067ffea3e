#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

// The fetch window: which completed services a fetch asks for, and how far an answer moves the
// company's watermark. The watermark is the reference moment of the newest answered fetch (90 s
// before its start); it is kept in the state file from the moment the promise starts (the sign-in
// with saved settings, or the save), moved only by an answered fetch, and measured on the
// server's clock, never on a wall clock that may have been wrong at some poll.
inline constexpr std::chrono::seconds fetchLookBack{90};
inline constexpr std::chrono::seconds windowAdvance{60};

QDateTime referenceMoment(const QDateTime &fetchStart);

struct FetchWindow
{
    QDateTime since;
    // The span not asked for because it lies beyond the catch-up limit.
    std::optional<std::pair<QDateTime, QDateTime>> missed;
};

// The window of a fetch that starts when the server's clock reads `serverNow`. Without a
// watermark (no promise started), from its reference moment. With one, from 60 s after it, so
// that consecutive windows overlap by about 30 s, but never from further back than `limit` before
// the reference moment; and, when `serverNow` was read from the server's own clock, never from
// after the reference moment (a watermark ahead of the server's time was measured on a wrong
// clock).
FetchWindow fetchWindow(const std::optional<QDateTime> &watermark, const QDateTime &serverNow,
                        bool serverClockKnown, std::chrono::hours limit);

// Where an answered fetch leaves the watermark. The fetch asked from `askedSince` with the
// watermark `startedFrom`; the server's clock read `serverStart` at its start and `serverAnswered`
// when it answered. The watermark moves to the fetch's reference moment when the fetch asked
// from no later than the window the rule gives on the server's clock (else the fetch was measured
// on a wrong clock and the next one asks again), and never back. One ahead of what the server can
// have answered is replaced by the fetch's reference moment.
std::optional<QDateTime> watermarkAfterAnswer(const std::optional<QDateTime> &startedFrom,
                                              const std::optional<QDateTime> &current,
                                              const QDateTime &askedSince,
                                              const QDateTime &serverStart,
                                              const QDateTime &serverAnswered,
                                              std::chrono::hours limit);

// Admitted ids are remembered this long past the earliest moment a later fetch can ask for, as
// room for a server clock ahead of the station's.
inline constexpr std::chrono::hours admittedIdMargin{2};
// Before which moment admitted ids can be forgotten: no later fetch of the run reaches back past
// the window after the watermark (it only moves on), and what the catch-up of a later run reaches
// is known to the state file. None before the first answered fetch.
std::optional<QDateTime> forgetIdsAdmittedBefore(const std::optional<QDateTime> &watermark);

// Local time in ISO 8601 extended form without a zone: "2024-05-01T09:59:30.000", with three
// more digits when the microseconds within the millisecond are not zero.
QString datetimeText(const QDateTime &moment, int microsecondsWithinMillisecond = 0);

#pragma once

#include "core/platform/cells/cells.h"

#include <QString>

// How the latest fetches of completed services went: the home screen keeps a notice up while
// they keep failing, so a station that silently stopped printing says so.
struct FetchHealth
{
    // The notice shows from this many failed fetches in a row.
    static constexpr int noticeThreshold = 3;

    int consecutiveFailures = 0;
    // What the last failed fetch ran into, in words for the screen; empty after a success.
    QString lastFailure;
    // The last answer was larger than the list limit: every later poll asks for a longer window,
    // so it never passes by itself and the notice shows at once.
    bool overListLimit = false;

    bool showsNotice() const { return consecutiveFailures >= noticeThreshold || overListLimit; }
    bool operator==(const FetchHealth &other) const = default;
};

extern const ValueCell<FetchHealth> fetchHealthProvider;

#pragma once

#include "core/platform/cells/ref.h"

struct FetchedReports;

// What a poll's outcome does to the health: the home screen's count of failures in a row, the
// problems of failing polls (from the third failure in a row) and of an answer over the list limit
// (at once: it never passes by itself), each ended by the next answered poll; then the heartbeat.
void recordPollOutcome(Ref ref, const FetchedReports &fetched);

#pragma once

#include "core/platform/cells/ref.h"

#include <chrono>

// The station's stop, however it is asked for (its window closed, a stop signal from a service
// manager or a desktop logout): the sign-in's print engine ends, leaving what it took on
// unsettled in the state file for the next start, and the state file's writer is given up to
// `bound` to write what waits and let the file go. Whether it finished in time.
bool stopStation(Ref ref, std::chrono::milliseconds bound);

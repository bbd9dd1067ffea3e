#pragma once

#include "core/platform/error_reporting/stack_trace.h"

#include <QCoro/QCoroTask>

#include <vector>

// Looks up the functions, files and lines of this process's code addresses in the station's helper
// program, tarv-stack-frames, started for the lookup: the debug information it reads (tens of MiB)
// goes with it. Waits without blocking the event loop. A frame the helper did not name (it failed,
// died or is missing) keeps its address alone; a missing helper is logged once.
QCoro::Task<QList<StackFrame>> lookUpFramesInHelper(std::vector<quintptr> addresses);

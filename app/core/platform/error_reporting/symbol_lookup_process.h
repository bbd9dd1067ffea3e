#pragma once

#include "core/platform/error_reporting/stack_trace.h"

#include <vector>

// Looks up the functions, files and lines of code addresses in a short-lived child process
// forked from the caller. The library that reads the debug information keeps what it read (tens
// of MiB) for the life of the process that read it; in the child, that goes
// with the child. Blocks the calling thread until the child has answered; a frame the child did
// not name (it failed or died) keeps its address alone.
QList<StackFrame> lookUpFramesInChildProcess(const std::vector<quintptr> &addresses);

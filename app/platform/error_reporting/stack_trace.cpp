#include "platform/error_reporting/stack_trace.h"

#include "platform/error_reporting/symbol_lookup_process.h"

#include <boost/stacktrace.hpp>

namespace {
constexpr std::size_t maxFrames = 128;
}

StackTrace StackTrace::current(int skipFrames)
{
    // Skip this function's own frame as well.
    const boost::stacktrace::stacktrace trace(std::size_t(std::max(0, skipFrames)) + 1, maxFrames);
    StackTrace result;
    result.m_addresses.reserve(trace.size());
    for (const auto &frame : trace)
        result.m_addresses.push_back(reinterpret_cast<quintptr>(frame.address()));
    return result;
}

QList<StackFrame> StackTrace::frames() const
{
    return lookUpFramesInChildProcess(m_addresses);
}

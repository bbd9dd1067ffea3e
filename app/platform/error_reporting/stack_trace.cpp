#include "platform/error_reporting/stack_trace.h"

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
    QList<StackFrame> result;
    result.reserve(qsizetype(m_addresses.size()));
    for (const quintptr address : m_addresses) {
        const boost::stacktrace::frame frame(
            reinterpret_cast<boost::stacktrace::frame::native_frame_ptr_t>(address));
        result.append({QString::fromStdString(frame.name()),
                       QString::fromStdString(frame.source_file()), int(frame.source_line()),
                       address});
    }
    return result;
}

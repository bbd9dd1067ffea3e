#include "core/platform/error_reporting/stack_trace.h"

#include "core/platform/error_reporting/symbol_lookup_process.h"

#include <unwind.h>

namespace {

constexpr std::size_t maxFrames = 128;

struct Collection
{
    std::size_t toSkip;
    std::vector<quintptr> *addresses;
};

_Unwind_Reason_Code collectFrame(_Unwind_Context *context, void *argument)
{
    auto *collection = static_cast<Collection *>(argument);
    if (collection->toSkip > 0) {
        --collection->toSkip;
        return _URC_NO_REASON;
    }
    const quintptr address = _Unwind_GetIP(context);
    if (address == 0 || collection->addresses->size() >= maxFrames)
        return _URC_END_OF_STACK;
    collection->addresses->push_back(address);
    return _URC_NO_REASON;
}

} // namespace

// Taken through the unwinder every program of the toolchain already links: recording addresses
// needs no library, and the names are looked up later, by the helper program that reads the debug
// information (symbol_lookup_process.cpp).
Q_NEVER_INLINE StackTrace StackTrace::current(int skipFrames)
{
    StackTrace result;
    result.m_addresses.reserve(32);
    // Skip this function's own frame as well.
    Collection collection{std::size_t(std::max(0, skipFrames)) + 1, &result.m_addresses};
    _Unwind_Backtrace(&collectFrame, &collection);
    return result;
}

QCoro::Task<QList<StackFrame>> StackTrace::frames() const
{
    return lookUpFramesInHelper(m_addresses);
}

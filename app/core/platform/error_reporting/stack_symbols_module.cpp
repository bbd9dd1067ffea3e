// The module that names code addresses (function, source file, line) from the debug information,
// through Boost.Stacktrace and libbacktrace. It is loaded by the first error report that carries
// frames (symbol_lookup_process.cpp) and called in the child process that reads the debug
// information, so that neither library is mapped before a report needs it.

#include <boost/stacktrace/frame.hpp>

#include <string>

// Appends the frame at `address` as three fields, each ended by a NUL: function, file, line (empty
// or 0 where unknown).
extern "C" __attribute__((visibility("default"))) void tarvDescribeFrame(const void *address,
                                                                         std::string *fields)
{
    const boost::stacktrace::frame frame(
        reinterpret_cast<boost::stacktrace::frame::native_frame_ptr_t>(address));
    *fields += frame.name();
    *fields += '\0';
    *fields += frame.source_file();
    *fields += '\0';
    *fields += std::to_string(frame.source_line());
    *fields += '\0';
}

// tarv-stack-frames: names the code addresses of a running station (function, source file, line)
// from the debug information of the files it has mapped, through elfutils' libdwfl. The station
// starts it for each error report with frames
// (core/platform/error_reporting/symbol_lookup_process.h), so that what the reading costs (tens of
// MiB) goes with this process and never stays in the station.
//
//   tarv-stack-frames <pid>   reads one address a line (hexadecimal, "0x…") on its input, and
//                             writes for each three fields, each ended by a NUL: function, file,
//                             line (empty, or 0, where unknown).

#include <elfutils/libdwfl.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct DwflEnd
{
    void operator()(Dwfl *dwfl) const { dwfl_end(dwfl); }
};

// The mapped files of the process and where they lie; null when they cannot be read.
std::unique_ptr<Dwfl, DwflEnd> reportProcess(pid_t pid)
{
    static char *debugInfoPath = nullptr;
    static const Dwfl_Callbacks callbacks{dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo,
                                          nullptr, &debugInfoPath};
    std::unique_ptr<Dwfl, DwflEnd> dwfl(dwfl_begin(&callbacks));
    if (!dwfl)
        return nullptr;
    const int failure = dwfl_linux_proc_report(dwfl.get(), pid);
    if (dwfl_report_end(dwfl.get(), nullptr, nullptr) != 0 || failure != 0)
        return nullptr;
    return dwfl;
}

std::string readable(const char *symbol)
{
    if (!symbol)
        return {};
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(symbol);
}

void writeFrame(Dwfl *dwfl, Dwarf_Addr address)
{
    Dwfl_Module *module = dwfl ? dwfl_addrmodule(dwfl, address) : nullptr;
    std::string function;
    const char *file = nullptr;
    int line = 0;
    if (module) {
        function = readable(dwfl_module_addrname(module, address));
        if (Dwfl_Line *source = dwfl_module_getsrc(module, address))
            file = dwfl_lineinfo(source, nullptr, &line, nullptr, nullptr, nullptr);
    }
    std::cout << function << '\0' << (file ? file : "") << '\0' << (file ? line : 0) << '\0';
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::cerr << "usage: tarv-stack-frames <pid> (addresses on the input, one a line)\n";
        return 2;
    }
    const pid_t pid = pid_t(std::strtol(argv[1], nullptr, 10));
    const std::unique_ptr<Dwfl, DwflEnd> dwfl = reportProcess(pid);
    if (!dwfl)
        std::cerr << "tarv-stack-frames: the files of process " << argv[1]
                  << " cannot be read: " << dwfl_errmsg(-1) << '\n';
    std::string line;
    // Frame by frame, so that what was found before a failure reaches the station.
    while (std::getline(std::cin, line)) {
        writeFrame(dwfl.get(), Dwarf_Addr(std::strtoull(line.c_str(), nullptr, 16)));
        std::cout.flush();
    }
    return std::cout ? 0 : 1;
}

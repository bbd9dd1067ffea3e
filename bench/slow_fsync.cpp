// Loaded with LD_PRELOAD: every fsync, fdatasync and sync_file_range takes 50 ms longer, as on a
// slow office disk, so the stall benchmark shows what durable writes cost the thread that makes
// them. It counts the calls it slowed, and those made on the main (UI) thread, for the benchmark
// to read and report.
#include <atomic>
#include <chrono>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Read by the benchmark through dlsym(RTLD_DEFAULT): present only while this library is loaded.
extern "C" {
std::atomic<long> slowFsyncCalls{0};
std::atomic<long> slowFsyncMainThreadCalls{0};
}

namespace {

constexpr auto extraTime = std::chrono::milliseconds(50);

template <class Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void slowDown()
{
    ++slowFsyncCalls;
    if (syscall(SYS_gettid) == getpid())
        ++slowFsyncMainThreadCalls;
    std::this_thread::sleep_for(extraTime);
}

} // namespace

extern "C" {
int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    slowDown();
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    slowDown();
    return real(fd);
}

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags)
{
    static const auto real = next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    slowDown();
    return real(fd, offset, count, flags);
}
}

#include "core/platform/error_reporting/symbol_lookup_process.h"

#include "core/platform/plugins/station_module.h"

#include <QDebug>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child still looking after this long is stuck (on a lock another thread of the station held
// at the fork): the alarm ends it, and the frames it did not name keep their addresses.
constexpr unsigned childTimeLimitSeconds = 30;
// Each frame goes as three fields (function, file, line), each ended by a NUL, which none of
// them contains.
constexpr char fieldEnd = '\0';

// The module's entry point (stack_symbols_module.cpp): appends one frame's three fields.
using DescribeFrame = void (*)(const void *address, std::string *fields);

// Loaded in this process by the first lookup, before the fork, so that the child does not call the
// loader, whose lock another thread may have held at the fork. Null when it cannot be loaded: the
// frames then keep their addresses alone, and the log says why, once.
DescribeFrame frameDescriber()
{
    static const DescribeFrame describe = [] {
        const StationModuleEntry entry =
            loadStationModule("tarv_stack_symbols", "tarvDescribeFrame");
        if (!entry.address)
            qWarning().noquote() << "Error reports go without the names of their stack frames: "
                                    "the module that reads them cannot be loaded:"
                                 << entry.failure;
        return reinterpret_cast<DescribeFrame>(entry.address);
    }();
    return describe;
}

bool writeAll(int fd, const std::string &bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += std::size_t(count);
    }
    return true;
}

[[noreturn]] void answerInChild(int fd, DescribeFrame describe,
                                const std::vector<quintptr> &addresses)
{
    // The station's handlers are not this process's; a crash here ends the child alone, without
    // a core dump of a copy of the station.
    for (const int number : {SIGALRM, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE})
        std::signal(number, SIG_DFL);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    ::alarm(childTimeLimitSeconds);

    for (const quintptr address : addresses) {
        std::string fields;
        describe(reinterpret_cast<const void *>(address), &fields);
        // Frame by frame, so that what was found before a failure reaches the parent.
        if (!writeAll(fd, fields))
            ::_exit(1);
    }
    ::_exit(0);
}

QByteArray readToEnd(int fd)
{
    QByteArray all;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return all;
        all.append(buffer, count);
    }
}

void nameFrames(QList<StackFrame> &frames, const QByteArray &answer)
{
    const QList<QByteArray> fields = answer.split(fieldEnd);
    // The last piece follows the last field end: empty, or a field the child did not finish.
    const qsizetype complete = std::min((fields.size() - 1) / 3, frames.size());
    for (qsizetype i = 0; i < complete; ++i) {
        StackFrame &frame = frames[i];
        frame.function = QString::fromUtf8(fields.at(3 * i));
        frame.fileName = QString::fromUtf8(fields.at(3 * i + 1));
        frame.line = fields.at(3 * i + 2).toInt();
    }
}

} // namespace

QList<StackFrame> lookUpFramesInChildProcess(const std::vector<quintptr> &addresses)
{
    QList<StackFrame> frames;
    frames.reserve(qsizetype(addresses.size()));
    for (const quintptr address : addresses)
        frames.append({{}, {}, 0, address});
    const DescribeFrame describe = frameDescriber();
    if (addresses.empty() || !describe)
        return frames;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return frames;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        answerInChild(ends[1], describe, addresses);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return frames;
    }
    const QByteArray answer = readToEnd(ends[0]);
    ::close(ends[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    nameFrames(frames, answer);
    return frames;
}

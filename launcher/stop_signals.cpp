#include "stop_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read by the notifier; one pair for the process.
int g_pipe[2] = {-1, -1};
constexpr int handled[] = {SIGTERM, SIGINT};

extern "C" void onStopSignal(int number)
{
    const int savedErrno = errno;
    const char byte = char(number);
    // A full pipe already holds a request to stop: nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) {
        qWarning("Stop signals: no socket pair (%s); SIGTERM ends the station at once",
                 strerror(errno));
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    // Set apart from socketpair(): macOS has no flags for it. Neither end blocks (a handler must
    // not wait, the reader stops when it has read all) nor reaches a child process.
    for (const int end : g_pipe) {
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handled)
        ::sigaction(number, &action, nullptr);
}

StopSignals::~StopSignals()
{
    if (g_pipe[0] < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : handled)
        ::sigaction(number, &action, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void StopSignals::readSignal()
{
    char byte = 0;
    while (::read(g_pipe[1], &byte, 1) == 1) {
        const QString name = byte == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT");
        emit stopRequested(name);
    }
}

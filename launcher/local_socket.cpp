#include "local_socket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

#ifdef MSG_NOSIGNAL
constexpr int sendFlags = MSG_NOSIGNAL;
#else
constexpr int sendFlags = 0; // SO_NOSIGPIPE is set on the socket instead
#endif

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool addressOf(const QString &path, sockaddr_un &address)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    if (encoded.isEmpty() || encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// Not inherited by the programs the station starts, never blocking this thread, no SIGPIPE.
bool prepare(int descriptor)
{
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return ::fcntl(descriptor, F_SETFD, FD_CLOEXEC) == 0 &&
           ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK) == 0;
}

int openSocket()
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor >= 0 && !prepare(descriptor)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Waits for `events` on the socket until the deadline; false when they did not come.
bool waitFor(int descriptor, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry{descriptor, events, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

std::unique_ptr<LocalListener> LocalListener::listen(const QString &path, QString *error)
{
    sockaddr_un address;
    if (!addressOf(path, address)) {
        *error = QStringLiteral("the socket's path is too long: %1").arg(path);
        return nullptr;
    }
    const int descriptor = openSocket();
    if (descriptor < 0) {
        *error = systemError();
        return nullptr;
    }
    ::unlink(address.sun_path);
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(descriptor, 16) != 0) {
        *error = QStringLiteral("%1: %2").arg(path, systemError());
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<LocalListener>(new LocalListener(descriptor, path));
}

LocalListener::LocalListener(int descriptor, QString path)
    : m_descriptor(descriptor), m_path(std::move(path)),
      m_notifier(new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalListener::acceptWaiting);
}

LocalListener::~LocalListener()
{
    m_notifier->setEnabled(false);
    ::close(m_descriptor);
    QFile::remove(m_path);
}

void LocalListener::answerWith(QByteArray reply, std::function<void()> onConnection)
{
    m_reply = std::move(reply);
    m_onConnection = std::move(onConnection);
}

void LocalListener::acceptWaiting()
{
    for (;;) {
        const int connection = ::accept(m_descriptor, nullptr, nullptr);
        if (connection < 0) {
            if (errno == EINTR)
                continue;
            return; // none waiting (EAGAIN), or one that went away before it was taken
        }
        if (prepare(connection)) {
            if (m_onConnection)
                m_onConnection();
            // A few bytes into an empty socket buffer: written at once, or the asker is gone.
            [[maybe_unused]] const ssize_t sent =
                ::send(connection, m_reply.constData(), size_t(m_reply.size()), sendFlags);
        }
        ::close(connection);
    }
}

std::optional<QByteArray> askLocalListener(const QString &path, int connectMs, int answerMs)
{
    sockaddr_un address;
    if (!addressOf(path, address))
        return std::nullopt;
    const int descriptor = openSocket();
    if (descriptor < 0)
        return std::nullopt;
    const auto closeSocket = qScopeGuard([descriptor] { ::close(descriptor); });
    if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // No listener, or one whose queue is full (EAGAIN): the caller tries again.
        if (errno != EINPROGRESS)
            return std::nullopt;
        int failure = 0;
        socklen_t length = sizeof failure;
        if (!waitFor(descriptor, POLLOUT, QDeadlineTimer(connectMs)) ||
            ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &failure, &length) != 0 || failure != 0)
            return std::nullopt;
    }
    QByteArray reply;
    const QDeadlineTimer deadline(answerMs);
    char chunk[256];
    while (!reply.contains('\n') && waitFor(descriptor, POLLIN, deadline)) {
        const ssize_t received = ::recv(descriptor, chunk, sizeof chunk, 0);
        if (received > 0)
            reply.append(chunk, qsizetype(received));
        else if (received == 0 || (errno != EINTR && errno != EAGAIN))
            break; // the listener closed the connection, or it broke
    }
    return reply;
}

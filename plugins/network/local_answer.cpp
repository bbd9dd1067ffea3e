#include "local_answer.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

LocalAnswer::LocalAnswer(QByteArray reply, std::function<void()> onConnection)
    : m_server(new QLocalServer(this)), m_reply(std::move(reply)),
      m_onConnection(std::move(onConnection))
{
    // Made in a folder of its own and moved into place, so that nobody else can reach it even
    // for a moment.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &LocalAnswer::answerWaiting);
}

std::unique_ptr<QObject> LocalAnswer::listen(const QString &path, QByteArray reply,
                                             std::function<void()> onConnection, QString *error)
{
    std::unique_ptr<LocalAnswer> answer(new LocalAnswer(std::move(reply), std::move(onConnection)));
    // The caller holds the lock that owns this name: a socket file left by a holder that is gone
    // is in the way.
    QLocalServer::removeServer(path);
    if (!answer->m_server->listen(path)) {
        if (error)
            *error = answer->m_server->errorString();
        return nullptr;
    }
    return answer;
}

void LocalAnswer::answerWaiting()
{
    while (QLocalSocket *connection = m_server->nextPendingConnection()) {
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        if (m_onConnection)
            m_onConnection();
        connection->write(m_reply);
        connection->disconnectFromServer();
    }
}

std::optional<QByteArray> askLocalAnswer(const QString &path, int connectMs, int answerMs)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectMs))
        return std::nullopt;
    QByteArray reply;
    const QDeadlineTimer deadline(answerMs);
    while (!reply.contains('\n') && socket.state() == QLocalSocket::ConnectedState &&
           socket.waitForReadyRead(int(deadline.remainingTime())))
        reply += socket.readAll();
    reply += socket.readAll();
    const qsizetype end = reply.indexOf('\n');
    return end < 0 ? reply : reply.left(end + 1);
}

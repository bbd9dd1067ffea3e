#include "unbounded_answer_server.h"

#include <QTcpSocket>

UnboundedAnswerServer::UnboundedAnswerServer(Answer answer) : m_answer(answer)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { this->answer(socket); });
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    m_server.listen(QHostAddress::LocalHost);
}

QUrl UnboundedAnswerServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/answer").arg(m_server.serverPort()));
}

void UnboundedAnswerServer::drip()
{
    if (m_latest)
        m_latest->write("x");
}

// Answers once the request's head has arrived, and only once per connection.
void UnboundedAnswerServer::answer(QTcpSocket *socket)
{
    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (socket->property("answering").toBool() || !request.contains("\r\n\r\n"))
        return;
    socket->setProperty("answering", true);
    m_latest = socket;
    ++m_answered;
    switch (m_answer) {
    case Answer::EndlessChunks:
        socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        feed(socket);
        break;
    case Answer::HugeAnnounced:
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\n\r\n");
        break;
    case Answer::Dripping:
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nx");
        break;
    }
}

// Keeps a few chunks queued, so the answer comes as fast as the client takes it.
void UnboundedAnswerServer::feed(QTcpSocket *socket)
{
    static const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n";
    if (m_answer != Answer::EndlessChunks || !socket->property("answering").toBool())
        return;
    while (socket->state() == QAbstractSocket::ConnectedState &&
           socket->bytesToWrite() < 4 * chunk.size())
        socket->write(chunk);
}

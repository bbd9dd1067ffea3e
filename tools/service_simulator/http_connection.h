#pragma once

// One client connection of the simulator's HTTP/1.1 server: reads requests one at a time (a
// request is only parsed once the previous one has been answered, so answers stay in order
// when one of them is held back) and writes the answers or drops the connection.

#include "http_message.h"

#include <QObject>

class QTcpSocket;

class HttpConnection final : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of the connected socket.
    explicit HttpConnection(QTcpSocket *socket, QObject *parent = nullptr);

    void respond(const HttpResponse &response);
    // Closes the connection at once, without any answer.
    void drop();

signals:
    void requestReady(const HttpRequest &request);

private:
    void parseNext();
    void refuse(int status, const QString &message);
    void write(const HttpResponse &response, bool keepAlive);

    QTcpSocket *m_socket;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_keepAlive = true;
    bool m_closing = false;
    bool m_continueSent = false;
};

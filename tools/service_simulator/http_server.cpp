/*
 * Accepts sockets, wraps each in an HttpConnection child, and passes each parsed request to the
 * handler; the handler's answer is delivered at once, or after its delay by a timer tied to the
 * connection.
 */
#include "http_server.h"

#include "http_connection.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

HttpServer::HttpServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::acceptPending);
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

void HttpServer::close()
{
    m_server.close();
    // Open connections and their held-back answers end with the server.
    qDeleteAll(findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly));
}

void HttpServer::acceptPending()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *connection = new HttpConnection(socket, this);
        connect(connection, &HttpConnection::requestReady, this,
                [this, connection](const HttpRequest &request) { handle(connection, request); });
    }
}

void HttpServer::handle(HttpConnection *connection, const HttpRequest &request)
{
    const HttpAnswer answer = m_handler(request);
    // The QPointer turns a connection deleted during the delay into a no-op instead of a call on a
    // destroyed object.
    const auto deliver = [target = QPointer<HttpConnection>(connection), answer] {
        if (!target)
            return;
        if (answer.drop)
            target->drop();
        else
            target->respond(answer.response);
    };
    if (answer.delay.count() > 0)
        QTimer::singleShot(answer.delay, connection, deliver);
    else
        deliver();
}

#pragma once

// A small HTTP/1.1 server on QTcpServer. It hands each request to one handler and carries out
// what the handler decides: answer now, answer later, or close the connection without an answer.
// Written by hand rather than on QHttpServer so that held-back answers and dropped connections
// behave exactly and per request.

#include "http_message.h"

#include <QTcpServer>

#include <functional>

class HttpConnection;

class HttpServer final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpAnswer(const HttpRequest &)>;

    explicit HttpServer(Handler handler, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    void close();
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void acceptPending();
    void handle(HttpConnection *connection, const HttpRequest &request);

    QTcpServer m_server;
    Handler m_handler;
};

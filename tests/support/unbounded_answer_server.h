#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// An HTTP server on 127.0.0.1 whose answers have no useful end: endless chunks as fast as the
// connection takes them, a Content-Length of 3 GB with nothing after it, or a body that comes one
// byte per drip(). It answers every request it receives, for the limits that must end them.
class UnboundedAnswerServer final : public QObject
{
public:
    enum class Answer
    {
        EndlessChunks,
        HugeAnnounced,
        Dripping
    };

    explicit UnboundedAnswerServer(Answer answer);

    quint16 port() const { return m_server.serverPort(); }
    QUrl url() const;
    // Requests answered so far.
    int answered() const { return m_answered; }
    // Whether the latest answer's connection is still open.
    bool answering() const { return !m_latest.isNull(); }
    // One more byte of the latest dripping answer.
    void drip();

private:
    void answer(QTcpSocket *socket);
    void feed(QTcpSocket *socket);

    QTcpServer m_server;
    Answer m_answer;
    QPointer<QTcpSocket> m_latest;
    int m_answered = 0;
};

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;

// A local socket that answers each connection with one short reply (the single-instance
// question, core/platform/http/network_module.h), and the question itself.
class LocalAnswer final : public QObject
{
public:
    static std::unique_ptr<QObject> listen(const QString &path, QByteArray reply,
                                           std::function<void()> onConnection, QString *error);

private:
    LocalAnswer(QByteArray reply, std::function<void()> onConnection);
    void answerWaiting();

    QLocalServer *m_server;
    QByteArray m_reply;
    std::function<void()> m_onConnection;
};

std::optional<QByteArray> askLocalAnswer(const QString &path, int connectMs, int answerMs);

#pragma once

// A listening Unix-domain socket that answers each connection with one short reply, and the other
// side's question, on the system's sockets: the station starts without Qt's network library.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

class LocalListener final : public QObject
{
public:
    // Listens at `path`, replacing a socket file left there; the file gets the caller's umask.
    // Nothing when it cannot, with the reason in `error`.
    static std::unique_ptr<LocalListener> listen(const QString &path, QString *error);
    // Closes the socket and removes its file.
    ~LocalListener() override;

    // Called for each connection before `reply` is written to it and it is closed.
    void answerWith(QByteArray reply, std::function<void()> onConnection);

private:
    LocalListener(int descriptor, QString path);
    void acceptWaiting();

    int m_descriptor;
    QString m_path;
    QSocketNotifier *m_notifier;
    QByteArray m_reply;
    std::function<void()> m_onConnection;
};

// Connects to the listener at `path` and reads its reply up to the first line end. Nothing when no
// listener takes the connection within `connectMs`; what arrived when the reply is not complete
// within `answerMs`.
std::optional<QByteArray> askLocalListener(const QString &path, int connectMs, int answerMs);

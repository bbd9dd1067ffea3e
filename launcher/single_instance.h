#pragma once

#include <QLockFile>
#include <QObject>

#include <memory>
#include <optional>

class QLocalServer;

// One station per user session. The first copy holds a lock file in the user's runtime folder and
// listens on a local socket beside it; a later copy finds the lock held, asks the first through the
// socket to bring its window to the front, and is told to end. A lock left by a process that is
// gone (killed, crashed) is taken over. Qt Core and Network only; the launcher does the raising.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    enum class Claim
    {
        Claimed,     // this copy is the station: it holds the lock and answers later copies
        OtherRaised, // another copy holds the lock and brought its window to the front
        OtherSilent, // another copy holds the lock but did not answer
        Unprotected, // the lock could not be made at all: this copy runs without one
    };

    // folder: where the lock and the socket live; defaultFolder() for the real program.
    explicit SingleInstance(QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder, or the application data folder where there is none.
    static QString defaultFolder();

    Claim claim();

    QString lockPath() const;
    QString serverPath() const;

signals:
    // A later copy asked this one to bring its window to the front.
    void activationRequested();

private:
    void listen();
    // Whether the holder answered that its window is in front; nothing when it cannot be reached.
    std::optional<bool> askHolderToRaise() const;
    void answer();

    QString m_folder;
    QString m_stem;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

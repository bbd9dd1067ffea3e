#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

// One station per user session. The first copy holds a lock file (QLockFile) in the user's runtime
// folder and answers on a local socket beside it; a later copy finds the lock held, asks the first
// through the socket to bring its window to the front, and is told to end. A lock left by a process
// that is gone (killed, crashed) is taken over. The socket is Qt's (QLocalServer, QLocalSocket),
// in the network module: the holder answers once its first screen is drawn, and a later copy
// tries for a while. The launcher does the raising.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    enum class Claim
    {
        Claimed,     // this copy is the station: it holds the lock and answers later copies
        OtherRaised, // another copy holds the lock and brought its window to the front
        OtherSilent, // another copy holds the lock but did not answer
        Unprotected, // the lock could be made in none of the folders: this copy runs without one
    };

    // folders: where the lock and the socket may live, in order; defaultFolders() for the real
    // program. The lock is made in the first folder where a file can be made, so every copy that
    // meets the same folders meets on the same lock.
    explicit SingleInstance(QStringList folders, QObject *parent = nullptr);
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder, then the application data folder.
    static QStringList defaultFolders();

    Claim claim();
    // Once claimed: answers later copies from now on, until this ends.
    void answerLaterCopies();

    QString lockPath() const;
    QString serverPath() const;

signals:
    // A later copy asked this one to bring its window to the front.
    void activationRequested();

private:
    // The claim in m_folder; nothing when no lock file can be made there.
    std::optional<Claim> claimIn();
    // Whether the holder answered that its window is in front; nothing when it cannot be reached.
    std::optional<bool> askHolderToRaise() const;

    QStringList m_folders;
    QString m_folder; // the one of m_folders that holds the lock, or is tried now
    QString m_stem;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QObject> m_listener;
};

#include "single_instance.h"

#include "core/platform/http/network_module.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The running copy's answer once its window is in front.
constexpr char raisedReply[] = "raised\n";
// How long a later copy keeps trying to reach the holder (which answers once its first screen is
// drawn) and then waits for its answer.
constexpr int reachPatienceMs = 5000;
constexpr int reachAttemptMs = 500;
constexpr int answerPatienceMs = 2000;

// Files and folders made while this lives are readable by the user only, from their creation on
// (QLockFile creates its file itself).
class PrivateFiles final
{
public:
    PrivateFiles() : m_previous(::umask(S_IRWXG | S_IRWXO)) {}
    ~PrivateFiles() { ::umask(m_previous); }
    PrivateFiles(const PrivateFiles &) = delete;
    PrivateFiles &operator=(const PrivateFiles &) = delete;

private:
    mode_t m_previous;
};

// "tarv-printer-1000": the application and the user, so that users sharing a folder never meet.
QString stemFor(const QString &application)
{
    QString stem;
    for (const QChar character : application.toLower())
        stem += character.isLetterOrNumber() ? character : QLatin1Char('-');
    return stem + QLatin1Char('-') + QString::number(::getuid());
}

} // namespace

SingleInstance::SingleInstance(QStringList folders, QObject *parent)
    : QObject(parent), m_folders(std::move(folders)), m_folder(m_folders.value(0)),
      m_stem(stemFor(QCoreApplication::applicationName()))
{}

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : SingleInstance(QStringList{folder}, parent)
{}

SingleInstance::~SingleInstance() = default;

QStringList SingleInstance::defaultFolders()
{
    QStringList folders;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        folders.append(runtime);
    folders.append(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return folders;
}

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(m_stem + QStringLiteral(".lock"));
}

QString SingleInstance::serverPath() const
{
    return QDir(m_folder).filePath(m_stem + QStringLiteral(".socket"));
}

SingleInstance::Claim SingleInstance::claim()
{
    for (const QString &folder : std::as_const(m_folders)) {
        m_folder = folder;
        if (const std::optional<Claim> claim = claimIn())
            return *claim;
        qWarning().noquote()
            << QStringLiteral("The lock file %1 cannot be created").arg(lockPath());
    }
    qWarning().noquote() << QStringLiteral("Cannot make sure that only one copy of %1 runs: no "
                                           "lock file can be created in %2")
                                .arg(QCoreApplication::applicationName(),
                                     m_folders.join(QStringLiteral(", ")));
    return Claim::Unprotected;
}

std::optional<SingleInstance::Claim> SingleInstance::claimIn()
{
    const PrivateFiles privateFiles;
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(lockPath());
    // The station holds its lock for weeks: a lock is stale only when its holder is gone (Qt
    // checks the PID, the program's name and the boot), never because of its age.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(reachPatienceMs);
    for (;;) {
        // Tried again in the loop: a holder that is just ending leaves the lock to this copy.
        if (m_lock->tryLock(0))
            return Claim::Claimed;
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_lock.reset();
            return std::nullopt;
        }
        if (const std::optional<bool> raised = askHolderToRaise())
            return *raised ? Claim::OtherRaised : Claim::OtherSilent;
        if (deadline.hasExpired())
            return Claim::OtherSilent;
        QThread::msleep(100);
    }
}

void SingleInstance::answerLaterCopies()
{
    if (!m_lock || !m_lock->isLocked() || m_listener)
        return;
    QString error;
    if (const NetworkModule *network = networkModule().module)
        // Holding the lock, this copy owns the name: a socket file left by a killed holder goes.
        m_listener = network->answerLocally(
            serverPath(), raisedReply, [this] { emit activationRequested(); }, &error);
    else
        error = networkModule().failure;
    if (!m_listener)
        qWarning().noquote() << QStringLiteral("A second start cannot bring this window to the "
                                               "front: %1")
                                    .arg(error);
}

std::optional<bool> SingleInstance::askHolderToRaise() const
{
    const NetworkModule *network = networkModule().module;
    if (!network)
        return std::nullopt;
    const std::optional<QByteArray> reply =
        network->askLocally(serverPath(), reachAttemptMs, answerPatienceMs);
    if (!reply)
        return std::nullopt;
    return *reply == raisedReply;
}

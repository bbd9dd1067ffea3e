// The one-station-per-user lock, between real processes: this program started again with
// "--copy <folder>" is a copy of the station that claims the lock in that folder, says "claimed"
// or how its claim ended, and, while it holds the lock, says "raised" each time a later copy asks.
#include "single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace {

// folders: where the lock may be made, in order, separated by commas.
int runCopy(const QString &folders)
{
    SingleInstance instance(folders.split(QLatin1Char(',')));
    const SingleInstance::Claim claim = instance.claim();
    if (claim != SingleInstance::Claim::Claimed) {
        std::printf("refused %d\n", int(claim)); // the claim's number
        return 1;
    }
    instance.answerLaterCopies();
    QObject::connect(&instance, &SingleInstance::activationRequested, [] {
        std::printf("raised\n");
        std::fflush(stdout);
    });
    std::printf("claimed\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

class SingleInstanceTest final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void aLaterCopyIsRefusedAndRaisesTheHolder()
    {
        auto holder = startHolder();
        QVERIFY(holder);
        QFile lock(SingleInstance(m_folder->path()).lockPath());
        QCOMPARE(lock.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        // Nobody but the user can ask the holder through its socket either.
        const QFile socket(SingleInstance(m_folder->path()).serverPath());
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());

        SingleInstance later(m_folder->path());
        QCOMPARE(later.claim(), SingleInstance::Claim::OtherRaised);
        QByteArray said;
        QTRY_VERIFY2((said += holder->readAll()).contains("raised"), said.constData());
        QVERIFY(QFile::exists(lock.fileName()));
    }

    // A package upgrade replaces the program under a running station: it still holds the lock.
    void aHolderWhoseProgramWasReplacedKeepsLaterCopiesOut()
    {
        QTemporaryDir installed;
        const QString program =
            installed.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        auto holder = startHolder(program);
        QVERIFY(holder);
        QVERIFY(QFile::remove(program));

        SingleInstance later(m_folder->path());
        QCOMPARE(later.claim(), SingleInstance::Claim::OtherRaised);
    }

    // A runtime folder where no file can be made (here a file stands at its path): every copy
    // takes its lock in the next folder, so two copies still meet there and only one runs.
    void copiesMeetInTheNextFolderWhereTheFirstCannotHoldALock()
    {
        const QString blocked = m_folder->filePath(QStringLiteral("runtime"));
        QFile blocker(blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString fallback = m_folder->filePath(QStringLiteral("data"));
        const QStringList folders{blocked, fallback};

        auto holder = startHolder(QCoreApplication::applicationFilePath(), folders.join(u','));
        QVERIFY(holder);
        SingleInstance later(folders);
        QCOMPARE(later.claim(), SingleInstance::Claim::OtherRaised);
        QVERIFY(QFile::exists(later.lockPath()));
        QCOMPARE(QFileInfo(later.lockPath()).absolutePath(), fallback);
    }

    // How a station can be gone while its files stay behind: what a session service's restart
    // after a crash finds.
    void theLockOfAHolderThatIsGoneIsTakenOver_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("pidReused");
        QTest::newRow("killed") << SIGKILL << false;
        QTest::newRow("crashed") << SIGSEGV << false;
        QTest::newRow("aborted") << SIGABRT << false;
        // Long after the crash another program runs under the PID the lock names.
        QTest::newRow("its PID now another program's") << SIGKILL << true;
    }

    void theLockOfAHolderThatIsGoneIsTakenOver()
    {
        QFETCH(int, signal);
        QFETCH(bool, pidReused);
        auto holder = startHolder();
        QVERIFY(holder);
        ::kill(pid_t(holder->processId()), signal);
        QVERIFY(holder->waitForFinished());
        QCOMPARE(holder->exitStatus(), QProcess::CrashExit);
        SingleInstance station(m_folder->path());
        QVERIFY(QFile::exists(station.lockPath()));
        QVERIFY(QFile::exists(station.serverPath()));
        QProcess otherProgram;
        if (pidReused) {
            otherProgram.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            QVERIFY(otherProgram.waitForStarted());
            QVERIFY(replaceLockPid(station.lockPath(), otherProgram.processId()));
        }

        QCOMPARE(station.claim(), SingleInstance::Claim::Claimed);
        station.answerLaterCopies();
        // The new holder answers a later copy on the socket the one that is gone left.
        QSignalSpy raised(&station, &SingleInstance::activationRequested);
        QProcess later;
        later.start(QCoreApplication::applicationFilePath(), {"--copy", m_folder->path()});
        QTRY_VERIFY(later.state() == QProcess::NotRunning);
        QCOMPARE(later.exitCode(), 1);
        QCOMPARE(later.readAll().trimmed(),
                 "refused " + QByteArray::number(int(SingleInstance::Claim::OtherRaised)));
        QCOMPARE(raised.count(), 1);
        otherProgram.kill();
        otherProgram.waitForFinished();
    }

private:
    std::unique_ptr<QProcess>
    startHolder(const QString &program = QCoreApplication::applicationFilePath(),
                QString folders = {})
    {
        if (folders.isEmpty())
            folders = m_folder->path();
        auto holder = std::make_unique<QProcess>();
        // A holder ended by a signal leaves no core file behind.
        holder->setChildProcessModifier([] {
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        });
        // Under AddressSanitizer a SIGSEGV is caught and turned into an exit: here it is a crash.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QStringList sanitizerOptions{QStringLiteral("handle_segv=0")};
        if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
            sanitizerOptions.prepend(environment.value(QStringLiteral("ASAN_OPTIONS")));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizerOptions.join(u':'));
        holder->setProcessEnvironment(environment);
        holder->start(program, {"--copy", folders});
        if (!holder->waitForReadyRead(10000) || holder->readLine() != "claimed\n")
            return nullptr;
        return holder;
    }

    // The lock file's first line is its holder's PID; the rest stays as the holder wrote it.
    static bool replaceLockPid(const QString &path, qint64 pid)
    {
        QFile lock(path);
        if (!lock.open(QIODevice::ReadOnly))
            return false;
        QByteArray contents = lock.readAll();
        lock.close();
        contents = QByteArray::number(pid) + contents.mid(contents.indexOf('\n'));
        return lock.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               lock.write(contents) == contents.size();
    }

    std::unique_ptr<QTemporaryDir> m_folder;
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--copy"))
        return runCopy(arguments.at(2));
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "single_instance_test.moc"

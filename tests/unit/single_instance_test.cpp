// The one-station-per-user lock, between real processes: this program started again with
// "--copy <folder>" is a copy of the station that claims the lock in that folder, says "claimed"
// or how its claim ended, and, while it holds the lock, says "raised" each time a later copy asks.
#include "single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

int runCopy(const QString &folder)
{
    SingleInstance instance(folder);
    const SingleInstance::Claim claim = instance.claim();
    if (claim != SingleInstance::Claim::Claimed) {
        std::printf("refused %d\n", int(claim)); // the claim's number
        return 1;
    }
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

        SingleInstance later(m_folder->path());
        QCOMPARE(later.claim(), SingleInstance::Claim::OtherRaised);
        QByteArray said;
        QTRY_VERIFY2((said += holder->readAll()).contains("raised"), said.constData());
        QVERIFY(QFile::exists(lock.fileName()));
    }

    void theLockOfAKilledHolderIsTakenOver()
    {
        auto holder = startHolder();
        QVERIFY(holder);
        holder->kill(); // SIGKILL: the lock file and the socket file stay behind
        QVERIFY(holder->waitForFinished());
        SingleInstance station(m_folder->path());
        QVERIFY(QFile::exists(station.lockPath()));
        QVERIFY(QFile::exists(station.serverPath()));

        QCOMPARE(station.claim(), SingleInstance::Claim::Claimed);
        // The new holder answers a later copy on the socket the killed one left.
        QSignalSpy raised(&station, &SingleInstance::activationRequested);
        QProcess later;
        later.start(QCoreApplication::applicationFilePath(), {"--copy", m_folder->path()});
        QTRY_VERIFY(later.state() == QProcess::NotRunning);
        QCOMPARE(later.exitCode(), 1);
        QCOMPARE(later.readAll().trimmed(),
                 "refused " + QByteArray::number(int(SingleInstance::Claim::OtherRaised)));
        QCOMPARE(raised.count(), 1);
    }

private:
    std::unique_ptr<QProcess> startHolder()
    {
        auto holder = std::make_unique<QProcess>();
        holder->start(QCoreApplication::applicationFilePath(), {"--copy", m_folder->path()});
        if (!holder->waitForReadyRead(10000) || holder->readLine() != "claimed\n")
            return nullptr;
        return holder;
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

// A stop asked for by a signal, as a service manager's stop or a desktop logout sends it: the real
// program stops as closing its window does, with status 0, and leaves neither its lock nor its
// socket behind, so that the next start is the station at once.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class StationStopTest final : public QObject
{
    Q_OBJECT

private slots:
    void aStopSignalStopsTheStationAsClosingItsWindowDoes()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nothing of the user's: no display, no session bus (and with it no keyring).
        for (const QString &name :
             QStringList{"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(name);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        for (const QString &name :
             QStringList{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.insert(name, home.filePath(name.toLower()));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        const auto lockFiles = [&runtime] {
            return QDir(runtime).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                           QDir::NoDotAndDotDot);
        };

        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("TARV_PROGRAM"));
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        // Running, as the one station of the session, with its settings store made.
        QTRY_VERIFY_WITH_TIMEOUT(!lockFiles().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(home.filePath(QStringLiteral("xdg_config_home")))
                                      .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot),
                                 30000);

        program.terminate(); // SIGTERM
        QVERIFY(program.waitForFinished(20000));
        const QString console = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(console));
        QVERIFY2(console.contains(QStringLiteral("stops: SIGTERM received")), qPrintable(console));
        QVERIFY2(lockFiles().isEmpty(), qPrintable(lockFiles().join(u' ')));
    }
};

QTEST_GUILESS_MAIN(StationStopTest)

#include "station_stop_test.moc"

// The program's command line, run as an operator would run it on a machine where nothing is set
// up: no display, and a home whose folders are all empty. --version and --help answer and end, the
// toolkit's own options (-session, -platform, -style) pass on to the toolkit, an option or
// argument that is neither the program's nor the toolkit's is refused with status 2, and none of
// them leaves a file behind (no settings, no lock, no log).
#include "build_package_info.h"
#include "core/platform/config/dot_env.h"
#include "core/platform/config/station_config.h"
#include "core/utils/helper_functions.h"
#include "package_version.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The program started as from a fresh account: no display and a home of its own.
QProcessEnvironment emptyAccount(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const QString &name : QStringList{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                           "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        environment.insert(name, home.filePath(name.toLower()));
    return environment;
}

} // namespace

class CommandLineTest final : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutADisplayAndTouchesNothing_data()
    {
        // The two forms of the version, as the screens and the error reports of this build have
        // them, the package's version as this build made it, and the host of the packaged
        // configuration's server.
        DotEnv::instance().load();
        const PackageInfo package = buildPackageInfo();
        const QString release = helper_functions::releaseText(package.version, package.buildNumber);
        const QUrl server(StationConfig::current().baseUrl.value_or(QString()));
        QVERIFY(!server.host().isEmpty());
        const QString version =
            QStringLiteral("TARV Printer ") + helper_functions::_getVersion(release) +
            QStringLiteral("\nrelease ") + release +
            QStringLiteral("\npackage " TARV_PACKAGE_VERSION "\nserver ") + server.host() +
            (server.port() < 0 ? QString() : u':' + QString::number(server.port())) + u'\n';
        QVERIFY(QStringLiteral(TARV_PACKAGE_VERSION).startsWith(release + u'+'));

        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output"); // stdout is this, or contains it after "…"
        QTest::addColumn<QString>("error");  // stderr contains this
        QTest::newRow("version") << QStringList{"--version"} << 0 << version << QString();
        QTest::newRow("short version") << QStringList{"-v"} << 0 << version << QString();
        QTest::newRow("help") << QStringList{"--help"} << 0 << QStringLiteral("…--version")
                              << QString();
        QTest::newRow("unknown option")
            << QStringList{"--version", "--bogus"} << 2 << QString()
            << QStringLiteral("Unknown option 'bogus'.\nTry 'TARV_Printer --help'");
        QTest::newRow("argument") << QStringList{"extra"} << 2 << QString()
                                  << QStringLiteral("Unexpected argument 'extra'.");
        // As a desktop session restores the program, and the toolkit's other options.
        QTest::newRow("toolkit options")
            << QStringList{"-session", "1a2b3c4d", "-style=fusion", "--platform",
                           "xcb",      "-reverse", "--version"}
            << 0 << version << QString();
        QTest::newRow("toolkit options are not in the help")
            << QStringList{"-session", "1a2b3c4d", "--help"} << 0 << QStringLiteral("…--version")
            << QString();
        QTest::newRow("unknown option beside toolkit ones")
            << QStringList{"-session", "1a2b3c4d", "-bogus"} << 2 << QString()
            << QStringLiteral("Unknown option 'bogus'.");
    }

    void answersWithoutADisplayAndTouchesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, error);
        QTemporaryDir home;
        QVERIFY(home.isValid());

        QProcess program;
        program.setProcessEnvironment(emptyAccount(home));
        program.start(qEnvironmentVariable("TARV_PROGRAM"), arguments);
        QVERIFY2(program.waitForFinished(20000), qPrintable(program.errorString()));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == status, qPrintable(err));
        if (output.startsWith(u'…'))
            QVERIFY2(out.contains(output.mid(1)), qPrintable(out));
        else
            QCOMPARE(out, output);
        QVERIFY2(err.contains(error), qPrintable(err));

        QStringList left;
        QDirIterator entries(home.path(),
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            left << entries.next();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
        QVERIFY(!out.contains(QStringLiteral("-session")));
    }

    // Not only accepted: the window's application gets them. A platform that does not exist
    // stops it, naming the platform asked for.
    void toolkitOptionsReachTheToolkit()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = emptyAccount(home);
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=true"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("TARV_PROGRAM"),
                      {QStringLiteral("-platform"), QStringLiteral("no-such-platform")});
        QVERIFY2(program.waitForFinished(20000), qPrintable(program.errorString()));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("\"no-such-platform\"")), qPrintable(err));
        QVERIFY(program.exitStatus() == QProcess::CrashExit || program.exitCode() != 2);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)

#include "command_line_test.moc"

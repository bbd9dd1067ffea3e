// `TARV_Printer --status` against the files of a station as it runs: its settings written by the
// preference store, its state file written by the state file's own changes and held open in WAL
// mode, and its one-copy lock held, all by this process, which stands in for the running station.
// Each case checks the printed state, the exit status (0 only while printing normally), and that
// the command left every file as it found it and made none.
#include "settings_preferences.h"
#include "single_instance.h"

#include "core/features/home/data/state_file_changes.h"
#include "core/features/home/engine/fetch_window.h"
#include "core/platform/preferences/station_settings.h"
#include "core/platform/storage/sqlite_schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

namespace {

// Written into the settings by writeSettings and expected back, unchanged, in the "Printer:" line
// of every case that sets the station up.
const QString printer = QStringLiteral("ipp://localhost:8632/printers/TestPrinter");
// The state file keeps the promises by company.
const QString company = QStringLiteral("C001");

// Each value chooses which of the station's files the case prepares and whether this process holds
// the lock: neverSetUp leaves the home empty, notRunning writes settings and state file but claims
// no lock, and settingsNewer and stateFileNewer store the versions 9 and 99.
enum class Situation
{
    printing,
    notRunning,
    pollsUnanswered,
    stateFileNewer,
    settingsNewer,
    neverSetUp,
};

// Reports 1, 2 and 3 differ only in the number carried by url and id, so the state file can hold
// them side by side.
Report reportNumbered(int number)
{
    return Report::fromJson(
        QJsonObject{{"url", QStringLiteral("http://127.0.0.1:1/r/%1.pdf").arg(number)},
                    {"start", "2024-05-01 09:00:00"},
                    {"end", "2024-05-01 09:59:50"},
                    {"duration", 59},
                    {"driver_name", "山田 太郎"},
                    {"car_number", "品川 300 あ 12-34"},
                    {"id", QString::number(number)}});
}

// Every file under the folder with its contents' digest; the SQLite index beside a WAL-mode file
// is left out (readers mark their reads in it), its presence is not.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        QFile file(path);
        QByteArray digest;
        // Folders, the -shm index and any file that cannot be opened all map to an empty digest,
        // so for them only presence is compared.
        if (!path.endsWith(QLatin1String("-shm")) && entries.fileInfo().isFile() &&
            file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        // Keyed by full path, so a file the command makes or removes changes the key set and the
        // final comparison fails.
        files.insert(path, digest);
    }
    return files;
}

} // namespace

// Lets QTest::addColumn<Situation> and QFETCH carry the enum.
Q_DECLARE_METATYPE(Situation)

class StationStatusTest final : public QObject
{
    Q_OBJECT

private:
    // One temporary home for the whole run; init empties it before each case, and HOME and the XDG
    // folders of the child point into it, so the child sees only these files.
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;

    // Follows the XDG data layout under the organization and application names set in
    // initTestCase.
    QString dataFolder() const { return m_home.filePath("data/TARV/TARV Printer"); }
    QString configFolder() const { return m_home.filePath("config/TARV"); }
    QString runtimeFolder() const { return m_home.filePath("runtime"); }

    // Writes a signed-in station (company C001, user U001, the printer, service started) through
    // the real store, each write awaited before the next. A different version is then written over
    // the store's own through a plain QSettings on the same file.
    void writeSettings(int schemaVersion)
    {
        SettingsPreferences store(configFolder() + QStringLiteral("/TARV Printer.conf"));
        QCoro::waitFor(store.write(station_settings::isAuthenticated.key, true));
        QCoro::waitFor(store.write(station_settings::userInfo.key,
                                   QStringList{QStringLiteral("C001"), QStringLiteral("U001")}));
        QCoro::waitFor(store.write(station_settings::printerUrl.key, printer));
        QCoro::waitFor(store.write(station_settings::serviceStarted.key, true));
        // settingsNewer passes 9, and its row expects "(9)" in the message.
        if (schemaVersion != SettingsPreferences::schemaVersion) {
            QSettings raw(configFolder() + QStringLiteral("/TARV Printer.conf"),
                          QSettings::IniFormat);
            raw.setValue(SettingsPreferences::versionKey, schemaVersion);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The names the station's lock is found by.
        QCoreApplication::setOrganizationName(QStringLiteral("TARV"));
        QCoreApplication::setApplicationName(QStringLiteral("TARV Printer"));
        // The child inherits the runner's environment, minus every display setting.
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            m_environment.remove(name);
        // Points HOME and every XDG folder into m_home, so the command finds the settings, state
        // file and lock made here.
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath("config"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath("data"));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath("cache"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    }

    // Removes every folder left by the previous case, then remakes the runtime folder with
    // owner-only permissions, as XDG_RUNTIME_DIR requires.
    void init()
    {
        for (const QString &folder :
             QDir(m_home.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY(QDir(m_home.filePath(folder)).removeRecursively());
        QVERIFY(QDir().mkpath(runtimeFolder()));
        QVERIFY(QFile::setPermissions(runtimeFolder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // A line starting with "…" is matched, without that mark, as text anywhere in the output; any
    // other line must equal a whole output line. The newer-version rows and pollsUnanswered check
    // only a fragment, since the text around it holds a temporary path or a time.
    void statusOfTheRunningStation_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines"); // each a line the output holds

        const QStringList common{"Signed in: C001 / U001", "Printer: " + printer};
        // 2 waiting are reports 2 and 3, due nine minutes ahead; 1 held is report 1, due a minute
        // ago, as built in statusOfTheRunningStation.
        QTest::newRow("printing") << Situation::printing << 0
                                  << common +
                                         QStringList{"Reports: 2 waiting, 1 held past their time",
                                                     "Health: printing"};
        QTest::newRow("not running")
            << Situation::notRunning << 1
            << common + QStringList{"Station: not running",
                                    "Health: not printing: the station is not running"};
        QTest::newRow("polls unanswered")
            << Situation::pollsUnanswered << 1
            << common + QStringList{"…Health: not printing: no poll was answered since "};
        QTest::newRow("state file of a newer version")
            << Situation::stateFileNewer << 1
            << QStringList{"…cannot be used: it was written by a newer version (99)"};
        QTest::newRow("settings file of a newer version")
            << Situation::settingsNewer << 1
            << QStringList{
                   "…TARV Printer.conf cannot be used: it was written by a newer version (9)"};
        QTest::newRow("never set up")
            << Situation::neverSetUp << 1
            << QStringList{"Signed in: nobody", "Printer: none chosen", "Last answered poll: none",
                           "Health: not printing: nobody is signed in"};
    }

    void statusOfTheRunningStation()
    {
        QFETCH(Situation, situation);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);

        // Taken once, so every time written below is an offset from the same instant.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Optional so both are made only for set-up cases, and both stay open until the function
        // returns, after the child has run, as a running station's would.
        std::optional<SingleInstance> lock;
        std::optional<StateFileConnection> stateFile;
        if (situation != Situation::neverSetUp) {
            writeSettings(
                situation == Situation::settingsNewer ? 9 : SettingsPreferences::schemaVersion);
            QVERIFY(QDir().mkpath(dataFolder()));
            stateFile.emplace(dataFolder() + QStringLiteral("/station_state.sqlite"));
            SchemaCheck check;
            // An empty string from open means the file was opened and its schema accepted.
            QCOMPARE(stateFile->open(check), QString());
            // The last answered poll is 70 seconds ago, or 20 minutes ago for pollsUnanswered.
            // reference steps back from it by fetchLookBack, and the earlier fetch lies a further
            // 60 seconds before that.
            const QDateTime answered =
                situation == Situation::pollsUnanswered ? now.addSecs(-20 * 60) : now.addSecs(-70);
            const QDateTime reference = answered.addSecs(-fetchLookBack.count());
            // Two taken on by the last poll, waiting out the delay; one taken on earlier and due
            // a minute ago, held.
            QVERIFY(state_file_changes::fetched(company, reference.addSecs(-60),
                                                {reportNumbered(1)}, now.addSecs(-60))(*stateFile));
            QVERIFY(state_file_changes::fetched(company, reference,
                                                {reportNumbered(2), reportNumbered(3)},
                                                now.addSecs(9 * 60))(*stateFile));
            // Raised after the reports are written, so the file keeps its contents and only its
            // version is newer; the row expects "(99)".
            if (situation == Situation::stateFileNewer)
                QVERIFY(stateFile->run(QStringLiteral("PRAGMA user_version = 99")));
            // The open WAL-mode connection must leave a -wal file beside the state file, so the
            // command meets it as it would beside a running station.
            QVERIFY(QFileInfo::exists(dataFolder() + QStringLiteral("/station_state.sqlite-wal")));
            // Every set-up case but notRunning claims the lock as the station does.
            if (situation != Situation::notRunning) {
                lock.emplace(runtimeFolder());
                QCOMPARE(lock->claim(), SingleInstance::Claim::Claimed);
                // Backdated to 30 minutes ago, so the last answer, 20 minutes ago, falls after the
                // start time the lock shows.
                if (situation == Situation::pollsUnanswered) {
                    // Started half an hour ago, as its lock's time says.
                    QFile lockFile(lock->lockPath());
                    QVERIFY(lockFile.open(QIODevice::ReadOnly));
                    QVERIFY(lockFile.setFileTime(now.addSecs(-30 * 60).toLocalTime(),
                                                 QFileDevice::FileModificationTime));
                }
            }
        }
        // Taken after all preparation, so it holds the lock, WAL and index files as they are.
        const QMap<QString, QByteArray> before = snapshot(m_home.path());

        QProcess program;
        program.setProcessEnvironment(m_environment);
        // TARV_PROGRAM names the program under test; it runs in the redirected environment.
        program.start(qEnvironmentVariable("TARV_PROGRAM"), {QStringLiteral("--status")});
        // Twenty seconds at most; on a timeout the process's error text is shown.
        QVERIFY2(program.waitForFinished(20000), qPrintable(program.errorString()));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // QVERIFY2, so a wrong exit status prints both output streams.
        QVERIFY2(program.exitCode() == exitCode, qPrintable(out + err));
        const QStringList printed = out.split(u'\n');
        for (const QString &line : lines) {
            const bool found =
                line.startsWith(u'…') ? out.contains(line.mid(1)) : printed.contains(line);
            QVERIFY2(found, qPrintable(line + QStringLiteral(" not in:\n") + out));
        }
        // The command must not change, add or remove any file, the lock and WAL files included.
        QCOMPARE(snapshot(m_home.path()), before);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(StationStatusTest)

#include "station_status_test.moc"

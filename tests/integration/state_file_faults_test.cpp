// A state file that stops taking writes in the middle of a run (a full disk, a folder turned
// read-only): nothing is handed to the printer on a promise that is not on disk, the operator is
// told for as long as it lasts, and once the file takes writes again, or the station is restarted,
// every report is printed exactly once. Against the service simulator over real HTTP on 127.0.0.1
// and a real SQLite file.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/station_stop.h"
#include "core/features/home/application/timer_controller.h"
#include "core/features/home/data/print_ledger.h"
#include "core/features/home/data/state_file_schema.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/error_reporting/sentry_client.h"
#include "core/platform/logging/log_sink.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/storage/sqlite_schema.h"
#include "core/platform/storage/stored_file_notices.h"
#include "core/utils/token_helper.h"
#include "loopback_settle.h"
#include "service_simulator.h"
#include "settings_preferences.h"

#include "await_outcome.h"
#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "fake_printing.h"
#include "sentry_ingest_endpoint.h"
#include "simulator_requests.h"
#include "sqlite_version.h"
#include "station_fixture.h"
#include "unwritable_files.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

Q_DECLARE_METATYPE(StoredFile)
Q_DECLARE_METATYPE(StoredFileProblem)
Q_DECLARE_METATYPE(StoredFileNotice)

using namespace std::chrono_literals;

namespace {

const QString printerUrl = QStringLiteral("ipp://localhost/printers/Test");

// Another program holding the file's lock for as long as it lives, as a database browser or a
// backup tool may: the station can neither read nor write the file meanwhile (SQLITE_BUSY).
class LockHolder final
{
public:
    explicit LockHolder(const QString &path) : m_name(QStringLiteral("lock-holder"))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(path);
        QSqlQuery query(database);
        m_held = database.open() && query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")) &&
                 query.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_name.isEmpty())
            return;
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(std::exchange(m_name, QString()));
    }

private:
    QString m_name;
    bool m_held = false;
};

enum class FileFault
{
    stateFileBusy,
    stateFileNewer,
    settingsFileNewer,
};

} // namespace

Q_DECLARE_METATYPE(FileFault)

class StateFileFaultsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationFixture> m_station;
    std::shared_ptr<FakePrinting> m_printing;
    std::shared_ptr<FakeCredentialStore> m_credentials;
    std::unique_ptr<ServiceSimulator> m_simulator;
    QList<std::shared_ptr<FakePrinting>> m_stoppedPrinting;
    std::unique_ptr<SentryIngestEndpoint> m_ingest; // started by the first test that reports

    Ref &ref() { return m_station->ref(); }
    FakeClock &clock() { return m_station->clock(); }

    // Lets the loopback exchanges in flight finish.
    void settle() { settleExchanges(*m_simulator, *m_station); }

    void run(std::chrono::seconds duration) { runSettling(*m_simulator, *m_station, duration); }

    void startPolling()
    {
        ref().set(selectedPrinterUrlProvider, printerUrl);
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref().read(homePageControllerProvider)->initTimer();
        settle();
    }

    void completeService(const QString &id)
    {
        SimulatedReport report;
        report.id = id;
        report.end = clock().now().addSecs(-5);
        m_simulator->addReport(report);
    }

    // Every document handed to a print system of this or an earlier run of the station.
    int documentsPrinted() const
    {
        qsizetype count = m_printing->submitted.size();
        for (const auto &printing : m_stoppedPrinting)
            count += printing->submitted.size();
        return int(count);
    }

    bool stateFileNoticeShown(StoredFileProblem problem = StoredFileProblem::unwritable)
    {
        const QList<StoredFileNotice> notices = ref().read(storedFileNoticesProvider);
        return std::any_of(notices.cbegin(), notices.cend(), [&](const StoredFileNotice &notice) {
            return notice.file == StoredFile::state && notice.problem == problem;
        });
    }

    bool errorLogged(const QString &words)
    {
        const QStringList errors = m_station->loggedMessages(QStringLiteral("error"));
        return std::any_of(errors.cbegin(), errors.cend(),
                           [&](const QString &message) { return message.contains(words); });
    }

    // Error reports go to the test's error-reporting endpoint from now on.
    void reportErrors()
    {
        if (!m_ingest)
            m_ingest = std::make_unique<SentryIngestEndpoint>();
        QVERIFY2(m_ingest->problem().isEmpty(), qPrintable(m_ingest->problem()));
        QVERIFY(m_ingest->control(QStringLiteral("reset")));
        SentryOptions options;
        options.dsn = m_ingest->dsn(QStringLiteral("stationkey"), QStringLiteral("7"));
        SentryClient::instance().start(options);
    }

    // The messages of the errors the endpoint took, once everything sent has been answered.
    QStringList reportedErrors()
    {
        (void)QTest::qWaitFor([] { return SentryClient::instance().pendingEventCount() == 0; },
                              10000);
        QStringList messages;
        for (const QJsonValue &entry : m_ingest->received().events)
            for (const QJsonValue &exception : entry[QStringLiteral("event")][QStringLiteral(
                     "exception")][QStringLiteral("values")]
                                                   .toArray())
                messages.append(exception[QStringLiteral("value")].toString());
        return messages;
    }

    // The station stops and starts again, as a new process would, with the same files.
    void restartStation(std::chrono::seconds later)
    {
        settle();
        QVERIFY(stopStation(ref(), 5s)); // the state file is let go, as the program's stop does
        m_stoppedPrinting.append(m_printing);
        m_station->restart(std::make_shared<FakeClock>(clock().now().addSecs(later.count())));
        m_printing = std::make_shared<FakePrinting>();
        m_station->provide<PrintingPlugin>(m_printing);
        receivedReportIds().clear();
    }

    static QByteArray contentsOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList stateFiles() const
    {
        const QString path = m_station->filePath(PrintLedger::fileName);
        return {m_station->filePath({}), path, path + QStringLiteral("-wal")};
    }

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        m_simulator = std::make_unique<ServiceSimulator>();
        QVERIFY(m_simulator->listen());
        serveOnVirtualTime(*m_simulator);
        m_printing = std::make_shared<FakePrinting>();
        auto connectivity = std::make_shared<FakeConnectivity>();
        connectivity->resolve(QStringLiteral("127.0.0.1"));
        m_credentials = std::make_shared<FakeCredentialStore>();
        m_credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
        m_station->provide<PrintingPlugin>(m_printing);
        m_station->provide<ConnectivityPlugin>(connectivity);
        m_station->provide<CredentialStorePlugin>(m_credentials);
        m_station->provide<PreferencesPlugin>(std::make_shared<FakePreferences>());
        m_station->configure(QStringLiteral("BASE_URL=") + m_simulator->baseUrl().toString() +
                             QStringLiteral("\nDO_PRINTING=true\n"));
        m_station->keepStationFilesIn();
        awaitOutcome(Preferences::instance().setStringList(
            QStringLiteral("user_info_list"),
            {QStringLiteral("acme"), QStringLiteral("operator")}));
    }

    void cleanupTestCase() { m_ingest.reset(); }

    void cleanup()
    {
        ref().read(timerControllerProvider)->stop();
        for (int i = 0; i < 18; ++i) {
            clock().advance(10s);
            settle();
        }
        SentryClient::instance().start({}); // the process's client is off again
        m_station.reset();
        m_stoppedPrinting.clear();
        receivedReportIds().clear();
        m_simulator.reset();
    }

    void aReportIsPrintedOnlyOnceItsPromiseIsOnDisk_data()
    {
        QTest::addColumn<bool>("stoppedWhileUnwritable");
        QTest::newRow("the file takes writes again") << false;
        QTest::newRow("the station is stopped meanwhile") << true;
    }

    void aReportIsPrintedOnlyOnceItsPromiseIsOnDisk()
    {
        QFETCH(bool, stoppedWhileUnwritable);
        startPolling();
        completeService(QStringLiteral("D-1"));
        run(65s);
        QCOMPARE(documentsPrinted(), 1);

        UnwritableFiles unwritable(stateFiles());
        if (!unwritable.made())
            QSKIP("the state file cannot be made unwritable here (needs a privileged user)");
        completeService(QStringLiteral("D-2"));
        run(3min);
        // Fetched and listed, but not printed on a promise that a stop would lose.
        QCOMPARE(documentsPrinted(), 1);
        QVERIFY(stateFileNoticeShown());

        if (stoppedWhileUnwritable) {
            settle();
            m_stoppedPrinting.append(m_printing);
            m_station->restart(std::make_shared<FakeClock>(
                clock().now().addSecs(std::chrono::seconds(2min).count())));
            m_printing = std::make_shared<FakePrinting>();
            m_station->provide<PrintingPlugin>(m_printing);
            receivedReportIds().clear();
            unwritable.restore();
            startPolling();
        } else {
            unwritable.restore();
        }
        run(3min);
        QCOMPARE(pdfRequestIds(*m_simulator), (QStringList{"D-1", "D-2"}));
        QCOMPARE(documentsPrinted(), 2);
        QVERIFY(!stateFileNoticeShown());

        // Settled on disk: a later start prints neither again.
        m_stoppedPrinting.append(m_printing);
        m_station->restart(std::make_shared<FakeClock>(clock().now().addSecs(60)));
        m_printing = std::make_shared<FakePrinting>();
        m_station->provide<PrintingPlugin>(m_printing);
        receivedReportIds().clear();
        startPolling();
        run(2min);
        QCOMPARE(documentsPrinted(), 2);
        QVERIFY(errorLogged(QStringLiteral("The state file cannot be written")));
    }

    // What a start finds in place of a state file it can use: the operator hears of it on
    // screen, the log and error reporting; a newer program's file is left alone and nothing is
    // printed, a damaged file gives way to a fresh one and printing goes on.
    void aStateFileTheStationCannotUseIsToldAndNeverPrintedFrom_data()
    {
        QTest::addColumn<StoredFileProblem>("problem");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("logged");
        QTest::newRow("newer") << StoredFileProblem::newer << 0
                               << QStringLiteral("written by a newer version");
        QTest::newRow("damaged") << StoredFileProblem::movedAside << 1
                                 << QStringLiteral("was damaged: it was moved aside");
    }

    void aStateFileTheStationCannotUseIsToldAndNeverPrintedFrom()
    {
        QFETCH(StoredFileProblem, problem);
        QFETCH(int, printed);
        QFETCH(QString, logged);
        const QString path = m_station->filePath(PrintLedger::fileName);
        if (problem == StoredFileProblem::newer) {
            QVERIFY(setSqliteUserVersion(path, 99));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        startPolling();
        completeService(QStringLiteral("V-1"));
        run(2min);
        QCOMPARE(documentsPrinted(), printed);
        QVERIFY(stateFileNoticeShown(problem));
        QVERIFY(errorLogged(logged));
    }

    // A start that meets a file it cannot wholly use: a state file another program holds locked,
    // one of a newer version, a settings file of a newer version. The station signs in, says what
    // it meets, keeps no report ids in the settings file, and once the fault is gone every report
    // taken on before or during it is printed exactly once.
    void aFileTheStationCannotUseLosesNoReport_data()
    {
        QTest::addColumn<FileFault>("fault");
        QTest::addColumn<StoredFileNotice>("notice"); // its detail: the file's name
        QTest::addColumn<int>("printedDuringFault");
        QTest::newRow("state file locked by another program")
            << FileFault::stateFileBusy
            << StoredFileNotice{StoredFile::state, StoredFileProblem::unwritable,
                                PrintLedger::fileName}
            << 0;
        QTest::newRow("state file of a newer version")
            << FileFault::stateFileNewer
            << StoredFileNotice{StoredFile::state, StoredFileProblem::newer, PrintLedger::fileName}
            << 0;
        QTest::newRow("settings file of a newer version")
            << FileFault::settingsFileNewer
            << StoredFileNotice{StoredFile::settings, StoredFileProblem::newer,
                                QStringLiteral("settings.ini")}
            << 1;
    }

    void aFileTheStationCannotUseLosesNoReport()
    {
        QFETCH(FileFault, fault);
        QFETCH(StoredFileNotice, notice);
        QFETCH(int, printedDuringFault);
        const QString statePath = m_station->filePath(PrintLedger::fileName);
        const QString settingsPath = m_station->filePath(QStringLiteral("settings.ini"));
        // An earlier version's settings: a list of admitted ids, and for a newer program's file
        // an entry this version does not know.
        QFile settings(settingsPath);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[preferences]\nrecent_report_ids=\"list:[\\\"2024-05-01T09:00:00.000Z "
                       "OLD-1\\\"]\"\nfuture_key=text:kept\n");
        if (fault == FileFault::settingsFileNewer)
            settings.write(QByteArrayLiteral("[General]\nschema_version=") +
                           QByteArray::number(SettingsPreferences::schemaVersion + 1) + '\n');
        settings.close();
        Preferences::resetInstance();
        m_station->provide<PreferencesPlugin>(std::make_shared<SettingsPreferences>(settingsPath));

        // The operator signs in and saves the settings: a sign-in no file may refuse.
        const Outcome<std::monostate> signIn = awaitOutcome(
            TokenHelper().save(m_credentials->items.value(QStringLiteral("personal_token"))));
        QVERIFY2(!signIn.failed(), qPrintable(signIn.error.value_or(QString())));
        awaitOutcome(Preferences::instance().setStringList(
            QStringLiteral("user_info_list"),
            {QStringLiteral("acme"), QStringLiteral("operator")}));
        // Taken on before the stop, waiting out a 10-minute delay.
        ref().set(selectedPrinterUrlProvider, printerUrl);
        ref().read(delayControllerProvider)->setText(QStringLiteral("10"));
        ref().read(homePageControllerProvider)->initTimer();
        settle();
        completeService(QStringLiteral("F-1"));
        run(65s);
        QCOMPARE(documentsPrinted(), 0);
        ref().read(timerControllerProvider)->stop();

        restartStation(30s);
        std::optional<LockHolder> lock;
        if (fault == FileFault::stateFileBusy) {
            lock.emplace(statePath);
            QVERIFY(lock->held());
        } else if (fault == FileFault::stateFileNewer) {
            QVERIFY(setSqliteUserVersion(statePath, 99));
        }
        startPolling();
        completeService(QStringLiteral("F-2"));
        run(3min);
        QCOMPARE(documentsPrinted(), printedDuringFault);
        const QList<StoredFileNotice> shown = ref().read(storedFileNoticesProvider);
        QVERIFY2(std::any_of(shown.cbegin(), shown.cend(),
                             [&](const StoredFileNotice &found) {
                                 return found.file == notice.file &&
                                        found.problem == notice.problem &&
                                        found.detail.contains(notice.detail);
                             }),
                 qPrintable(QString::number(shown.size())));
        // The report ids live in the state file alone, whatever it is.
        QVERIFY2(!contentsOf(settingsPath).contains("recent_report_ids"),
                 contentsOf(settingsPath).constData());
        // Kept where it is, never taken for damaged.
        QVERIFY(QDir(m_station->filePath({}))
                    .entryList({QStringLiteral("*.damaged-*")}, QDir::Files)
                    .isEmpty());
        ref().read(timerControllerProvider)->stop();

        // The fault is gone.
        restartStation(30s);
        if (lock)
            lock->release();
        if (fault == FileFault::stateFileNewer)
            QVERIFY(setSqliteUserVersion(statePath, stateFileSchema().current()));
        startPolling();
        run(12min);
        QStringList requested = pdfRequestIds(*m_simulator);
        requested.sort();
        QCOMPARE(requested, (QStringList{"F-1", "F-2"}));
        QCOMPARE(documentsPrinted(), 2);
        if (fault != FileFault::settingsFileNewer)
            QVERIFY(!stateFileNoticeShown(notice.problem));

        // A logout wipes the station's own entries; an entry of a newer program stays.
        awaitOutcome(TokenHelper().cleanCredentials());
        const QByteArray written = contentsOf(settingsPath);
        QVERIFY2(!written.contains("is_authenticated"), written.constData());
        QCOMPARE(written.contains("future_key=text:kept"), fault == FileFault::settingsFileNewer);
    }

    // A log or settings file of a newer program: the log is left byte for byte as it is, the
    // settings file keeps its version, while the operator hears of it on screen and through error
    // reporting (a newer log cannot even hold the line).
    void aLogOrSettingsFileOfANewerProgramIsToldAndLeftAlone_data()
    {
        QTest::addColumn<StoredFile>("file");
        QTest::addColumn<QString>("reported"); // %1: the file
        QTest::newRow("log") << StoredFile::log
                             << QStringLiteral("The local log %1 was written by a newer version of "
                                               "the program: it is left as it is and keeps no "
                                               "records");
        QTest::newRow("settings")
            << StoredFile::settings
            << QStringLiteral("The settings file %1 was written by a newer version of the "
                              "program: only the settings this version knows are saved in it, and "
                              "the others are left as they are");
    }

    void aLogOrSettingsFileOfANewerProgramIsToldAndLeftAlone()
    {
        QFETCH(StoredFile, file);
        QFETCH(QString, reported);
        reportErrors();
        const QString fixtures =
            qEnvironmentVariable("TARV_SOURCE_DIR") + QStringLiteral("/tests/fixtures/schema-1/");
        QString path;
        if (file == StoredFile::log) {
            // In place of the log the station would have opened.
            ref().set(logProvider, std::shared_ptr<LogSink>());
            path = m_station->logPath();
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
            QVERIFY(QFile::copy(fixtures + QStringLiteral("logs.sqlite"), path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QVERIFY(setSqliteUserVersion(path, 99));
            m_station->keepStationFilesIn();
        } else {
            path = m_station->filePath(QStringLiteral("settings.ini"));
            QVERIFY(QFile::copy(fixtures + QStringLiteral("settings.ini"), path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QFile settings(path);
            QVERIFY(settings.open(QIODevice::Append));
            settings.write(QByteArrayLiteral("\n[General]\nschema_version=") +
                           QByteArray::number(SettingsPreferences::schemaVersion + 1) + '\n');
            settings.close();
            Preferences::resetInstance();
            m_station->provide<PreferencesPlugin>(std::make_shared<SettingsPreferences>(path));
        }
        const QByteArray before = contentsOf(path);

        startPolling();
        completeService(QStringLiteral("N-1"));
        run(2min);
        QVERIFY(ref()
                    .read(storedFileNoticesProvider)
                    .contains(StoredFileNotice{file, StoredFileProblem::newer, path}));
        QVERIFY2(reportedErrors().contains(reported.arg(path)),
                 qPrintable(reportedErrors().join(u'\n')));
        ref().read(timerControllerProvider)->stop();
        if (file == StoredFile::log)
            QCOMPARE(contentsOf(path), before);
        else // it takes this version's own entries and stays the newer program's file
            QCOMPARE(QSettings(path, QSettings::IniFormat)
                         .value(SettingsPreferences::versionKey)
                         .toInt(),
                     SettingsPreferences::schemaVersion + 1);
    }
};

QTEST_MAIN(StateFileFaultsTest)
#include "state_file_faults_test.moc"

// Every reason the station cannot keep its promise, with the same four outputs: a notice on the
// home screen while it lasts, an error record in the local log at its start and an info record at
// its end, "error" check-ins of the fleet's heartbeat while it lasts, and one error report for the
// whole stretch. Polling the service simulator over real HTTP on virtual time, with the reports and
// check-ins read by the fake ingest endpoint with the official SDK's parser.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"
#include "core/features/home/data/print_ledger.h"
#include "core/features/home/domain/fetch_health.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/features/home/engine/station_health.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/error_reporting/sentry_client.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/plugins/station_module.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/storage/stored_file_notices.h"
#include "core/utils/sentry_helper.h"
#include "loopback_settle.h"
#include "service_simulator.h"
#include "settings_preferences.h"

#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "fake_printing.h"
#include "sentry_ingest_endpoint.h"
#include "sqlite_version.h"
#include "station_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The printer init selects for every test, before any trouble is set up or polling starts.
const QString printerUrl = QStringLiteral("ipp://localhost/printers/Test");

// Each value names one fault: begin sets it up before polling, whilePolling adds what needs a
// running station, end lifts it where it can, and noticeShown says which notice proves it is on
// screen. stateFileDamaged has no row in the main table and is used only by
// aDamagedStateFileIsToldOnceAndOver.
enum class Trouble
{
    pollsFail,
    answerOverListLimit,
    printerPaused,
    stateFileNewer,
    stateFileDamaged,
    settingsFileNewer,
    moduleMissing,
};

} // namespace

// Needed so QTest::addColumn<Trouble> and QFETCH can carry the enum through the data table.
Q_DECLARE_METATYPE(Trouble)

class StationHealthTest final : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test case: created once in initTestCase and emptied by its reset control
    // in each init, so every test reads only its own envelopes.
    std::unique_ptr<SentryIngestEndpoint> m_ingest;
    // Made anew in each init and dropped in cleanup before the simulator, together with the
    // plugins it was given.
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<ServiceSimulator> m_simulator;
    // Kept beside the fixture's copy so begin and end can pause and resume the same printer the
    // station prints to.
    std::shared_ptr<FakePrinting> m_printing;

    Ref &ref() { return m_station->ref(); }

    // Every configuration names the simulator and a monitor slug; extraLines goes after the fixed
    // lines, which is how begin adds MAX_LIST_BYTES=1024 for the list-limit row before polling
    // starts.
    void configure(const QString &extraLines = {})
    {
        m_station->configure(
            QStringLiteral("BASE_URL=") + m_simulator->baseUrl().toString() +
            QStringLiteral("\nDO_PRINTING=true\nSENTRY_MONITOR_SLUG=TARV fleet\n") + extraLines);
    }

    // Moves virtual time on in steps of 20 s, letting the exchanges of each step finish.
    void run(std::chrono::minutes duration)
    {
        // Always whole 20 s steps with a settle after each: run(12min) is 36 steps, run(2min) is
        // 6, so a poll that falls due in a step is answered before the next step.
        for (auto passed = 0s; passed < duration; passed += 20s) {
            m_station->clock().advance(20s);
            settleExchanges(*m_simulator, *m_station);
        }
    }

    // Relies on the printer and the zero delay set in init; the settle lets the first poll's
    // exchange finish before the caller moves time on.
    void startPolling()
    {
        ref().read(homePageControllerProvider)->initTimer();
        settleExchanges(*m_simulator, *m_station);
    }

    // The next count answers of the Latest route are 503; once they are used up the route answers
    // normally again, so no end step is needed for this fault.
    void failPolls(int count)
    {
        Fault failure;
        failure.status = 503;
        failure.count = count;
        m_simulator->injectFault(SimulatedRoute::Latest, failure);
    }

    // The fault begins before the station starts polling.
    void begin(Trouble trouble)
    {
        // Taken once before the switch; only the two state-file cases use it.
        const QString stateFile = m_station->filePath(PrintLedger::fileName);
        switch (trouble) {
        case Trouble::pollsFail:
            failPolls(12);
            break;
        // The body is a valid empty JSON array with status 200, so only its size can be wrong: 1 +
        // 2048 + 1 = 2050 bytes against a limit of 1024.
        case Trouble::answerOverListLimit: {
            configure(QStringLiteral("MAX_LIST_BYTES=1024\n"));
            Fault large;
            large.status = 200;
            large.count = 12;
            large.body = "[" + QByteArray(2048, ' ') + "]";
            large.contentType = "application/json";
            m_simulator->injectFault(SimulatedRoute::Latest, large);
            break;
        }
        case Trouble::printerPaused:
            // A stopped queue; the row expects the error record after 10 minutes of this, which
            // the 12-minute run reaches, and end sets the queue back to Idle.
            m_printing->printer = queueStatus(PrinterQueueState::Stopped, "paused", "Paused");
            break;
        case Trouble::stateFileNewer:
            // A schema version far above any this program writes, so the state file reads as a
            // newer program's.
            QVERIFY(setSqliteUserVersion(stateFile, 99));
            break;
        case Trouble::stateFileDamaged: {
            // 4096 bytes of 'x' are no SQLite file at all, which the station is expected to move
            // aside and replace.
            QFile file(stateFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
            break;
        }
        // Signed in with its user list, so polling can start, but with a schema version one above
        // this program's.
        case Trouble::settingsFileNewer: {
            const QString path = m_station->filePath(QStringLiteral("settings.ini"));
            QFile settings(path);
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("[preferences]\nis_authenticated=bool:true\n"
                           "user_info_list=acme, operator\n[General]\nschema_version=" +
                           QByteArray::number(SettingsPreferences::schemaVersion + 1) + '\n');
            settings.close();
            // The old instance is dropped before the new plugin is provided, so the next read of
            // preferences goes through the file written above.
            Preferences::resetInstance();
            m_station->provide<PreferencesPlugin>(std::make_shared<SettingsPreferences>(path));
            break;
        }
        // Nothing to prepare: the failed load happens in whilePolling, once the station is
        // running.
        case Trouble::moduleMissing:
            break;
        }
    }

    // After the station started polling.
    void whilePolling(Trouble trouble)
    {
        // The load must fail; the watcher set up by watchStationModules in initTestCase is what
        // turns that failure into a health problem.
        if (trouble == Trouble::moduleMissing)
            QVERIFY(!loadStationModule("tarv_absent", "tarvAbsentEntry").address);
    }

    void end(Trouble trouble)
    {
        // Only the paused printer needs lifting; the file and module troubles have no end row, so
        // end is never called for them.
        if (trouble == Trouble::printerPaused)
            m_printing->printer = queueStatus(PrinterQueueState::Idle);
        // The server's faults were used up by the twelve polls.
    }

    // Each trouble is checked against the provider that would show its notice, not against one
    // common list.
    bool noticeShown(Trouble trouble)
    {
        const auto fileNoticeShown = [this](StoredFile file, StoredFileProblem problem) {
            const QList<StoredFileNotice> notices = ref().read(storedFileNoticesProvider);
            return std::any_of(notices.cbegin(), notices.cend(), [&](const auto &notice) {
                return notice.file == file && notice.problem == problem;
            });
        };
        switch (trouble) {
        case Trouble::pollsFail:
        case Trouble::answerOverListLimit:
            // Both fetch troubles share the fetch health notice, so either row passes on the same
            // check.
            return ref().read(fetchHealthProvider).showsNotice();
        case Trouble::printerPaused:
            return !ref().read(printerStateProvider).canPrint();
        case Trouble::stateFileNewer:
            return fileNoticeShown(StoredFile::state, StoredFileProblem::newer);
        case Trouble::stateFileDamaged:
            return fileNoticeShown(StoredFile::state, StoredFileProblem::movedAside);
        case Trouble::settingsFileNewer:
            return fileNoticeShown(StoredFile::settings, StoredFileProblem::newer);
        // Must match cause, notice key and argument, so a health problem from another module does
        // not count.
        case Trouble::moduleMissing: {
            const QList<HealthProblem> problems = ref().read(healthProblemsProvider);
            return std::any_of(problems.cbegin(), problems.cend(), [](const auto &problem) {
                return problem.cause == HealthCause::module &&
                       problem.noticeKey == QStringLiteral("health.module_missing") &&
                       problem.noticeArgument == QStringLiteral("tarv_absent");
            });
        }
        }
        // Reached only by a value outside the enum, as every case above returns.
        return false;
    }

    // What the endpoint holds once everything sent has been answered.
    ReceivedEnvelopes received()
    {
        (void)QTest::qWaitFor([] { return SentryClient::instance().pendingEventCount() == 0; },
                              10000);
        // The wait's outcome is discarded: after 10 s the endpoint's contents are returned as they
        // stand, and the checks then fail on what is missing.
        return m_ingest->received();
    }

    // One entry per check-in payload, in the order the endpoint returns them, which the status
    // checks use for first and last.
    static QStringList statusesOf(const ReceivedEnvelopes &received)
    {
        QStringList statuses;
        for (const QJsonObject &checkIn : received.checkInPayloads())
            statuses << checkIn.value("status").toString();
        return statuses;
    }

    // An event with several exception values gives several texts, so a count of 1 also means a
    // single exception.
    static QStringList eventTexts(const ReceivedEnvelopes &received)
    {
        QStringList texts;
        for (const QJsonValue &entry : received.events)
            for (const QJsonValue &exception : entry["event"]["exception"]["values"].toArray())
                texts.append(exception["value"].toString());
        return texts;
    }

    // A case-sensitive substring match on the records logged at that level.
    QStringList logged(const QString &level, const QString &words)
    {
        return m_station->loggedMessages(level).filter(words);
    }

private slots:
    void initTestCase()
    {
        m_ingest = std::make_unique<SentryIngestEndpoint>();
        QVERIFY2(m_ingest->problem().isEmpty(), qPrintable(m_ingest->problem()));
        // Started once for all tests; cleanupTestCase clears the failure handler before the
        // endpoint goes.
        watchStationModules();
    }

    void cleanupTestCase()
    {
        onStationModuleFailure({});
        m_ingest.reset();
    }

    void init()
    {
        // Fails the test at once if the endpoint no longer takes controls.
        QVERIFY(m_ingest->control(QStringLiteral("reset")));
        // A fixed start time, so every run sees the same virtual clock.
        m_station = std::make_unique<StationFixture>(
            std::make_shared<FakeClock>(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC)));
        m_simulator = std::make_unique<ServiceSimulator>();
        QVERIFY(m_simulator->listen());
        auto credentials = std::make_shared<FakeCredentialStore>();
        credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
        auto connectivity = std::make_shared<FakeConnectivity>();
        connectivity->resolve(QStringLiteral("127.0.0.1"));
        m_printing = std::make_shared<FakePrinting>();
        auto preferences = std::make_shared<FakePreferences>();
        preferences->stored.insert("user_info_list", QStringList{"acme", "operator"});
        m_station->provide<CredentialStorePlugin>(credentials);
        m_station->provide<ConnectivityPlugin>(connectivity);
        m_station->provide<PreferencesPlugin>(preferences);
        m_station->provide<PrintingPlugin>(m_printing);
        configure();
        m_station->keepStationFilesIn();
        SentryOptions options;
        options.dsn = m_ingest->dsn(QStringLiteral("healthkey"), QStringLiteral("7"));
        // From here every report and check-in of the station goes to the test's endpoint.
        SentryClient::instance().start(options);
        SentryHelper::instance()->loadUser({{QStringLiteral("id"), QStringLiteral("C001")},
                                            {QStringLiteral("username"), QStringLiteral("U.001")}});
        ref().set(selectedPrinterUrlProvider, printerUrl);
        // With no delay a report is printed as soon as it is fetched, so only the trouble can hold
        // printing back.
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
    }

    void cleanup()
    {
        // Both loops stop first, so the two minutes that follow start no new poll or printer
        // check.
        ref().read(timerControllerProvider)->stop();
        ref().read(printerMonitorProvider)->stop();
        run(2min);                          // every wait under way ends before its cells go
        SentryClient::instance().start({}); // the process's client is off again
        m_station.reset();
        m_simulator.reset();
    }

    void eachCauseHasItsNoticeLogCheckInsAndOneReport_data()
    {
        // One row per trouble; a row with an empty ended column keeps its fault to the end of the
        // test.
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<QString>("started"); // in the error record
        QTest::addColumn<QString>("ended");   // in the info record; empty while it lasts
        // In the report: the failure itself where there was one (a failed poll), else what the
        // error record says.
        QTest::addColumn<bool>("reportSaysStart");
        QTest::newRow("failing polls")
            << Trouble::pollsFail << "The last 3 polls failed, so nothing new is printed"
            << "The server answers the polls again" << false;
        QTest::newRow("answer over the list limit")
            << Trouble::answerOverListLimit
            << "is larger than the list limit of 1 KiB (MAX_LIST_BYTES)"
            << "fits within the list limit again" << false;
        // The 10 minutes of this text fit inside the 12-minute run that follows begin.
        QTest::newRow("printer cannot print") << Trouble::printerPaused << "cannot print for 10 min"
                                              << "can print again" << true;
        QTest::newRow("state file of a newer version")
            << Trouble::stateFileNewer << "was written by a newer version" << QString() << true;
        QTest::newRow("settings file of a newer version")
            << Trouble::settingsFileNewer << "The settings file" << QString() << true;
        QTest::newRow("module that cannot be loaded")
            << Trouble::moduleMissing << "The station's module tarv_absent cannot be loaded"
            << QString() << true;
    }

    // Each row runs through begin, startPolling, whilePolling, twelve minutes of polling, and then
    // end with six more minutes where the trouble can end.
    void eachCauseHasItsNoticeLogCheckInsAndOneReport()
    {
        QFETCH(Trouble, trouble);
        QFETCH(QString, started);
        QFETCH(QString, ended);
        QFETCH(bool, reportSaysStart);
        begin(trouble);
        startPolling();
        whilePolling(trouble);
        run(12min);
        QVERIFY(noticeShown(trouble));
        QVERIFY(ref().read(stationHealthProvider)->failing());
        if (!ended.isEmpty()) {
            end(trouble);
            run(6min);
            QVERIFY(!noticeShown(trouble));
            QVERIFY(!ref().read(stationHealthProvider)->failing());
        }

        const ReceivedEnvelopes got = received();
        // The endpoint parses with the official SDK, so an empty rejected list means every
        // envelope it took was well formed.
        QCOMPARE(got.rejected, QJsonArray());
        const QStringList reports = eventTexts(got);
        // One report for the whole stretch, however many polls or check-ins fell within it.
        QCOMPARE(reports.size(), 1);
        if (reportSaysStart)
            QVERIFY2(reports.first().contains(started), qPrintable(reports.first()));
        const QStringList statuses = statusesOf(got);
        QVERIFY2(statuses.contains("error"), qPrintable(statuses.join(u',')));
        // A lasting trouble must show no "ok" check-in after its first "error"; one that ended
        // must finish on "ok".
        if (ended.isEmpty())
            QVERIFY2(!statuses.mid(statuses.indexOf("error")).contains("ok"),
                     qPrintable(statuses.join(u',')));
        else
            QCOMPARE(statuses.constLast(), QStringLiteral("ok"));

        // Stopped before the log is read, so no further poll adds records while the counts are
        // taken.
        ref().read(timerControllerProvider)->stop();
        QCOMPARE(logged(QStringLiteral("error"), started).size(), 1);
        if (ended.isEmpty())
            QCOMPARE(logged(QStringLiteral("info"), QStringLiteral("(after ")), QStringList());
        else
            QCOMPARE(logged(QStringLiteral("info"), ended).size(), 1);
    }

    // A damaged state file is moved aside and a fresh one started: it happened once, so the
    // fleet hears of it once, and the station is healthy again.
    void aDamagedStateFileIsToldOnceAndOver()
    {
        begin(Trouble::stateFileDamaged);
        startPolling();
        run(4min);
        QVERIFY(noticeShown(Trouble::stateFileDamaged));
        // Moving the file aside ends the trouble, so after four minutes the station is healthy
        // while the notice stays.
        QVERIFY(!ref().read(stationHealthProvider)->failing());

        const ReceivedEnvelopes got = received();
        QCOMPARE(eventTexts(got).size(), 1);
        QVERIFY(eventTexts(got).first().contains("was damaged: it was moved aside"));
        // Exactly one "error" and then "ok": a one-time fault gets one failing check-in and no
        // more.
        QCOMPARE(statusesOf(got), (QStringList{"error", "ok"}));
    }

    // An hour of a server that does not answer: one report, an "error" check-in every five
    // minutes, and its end in the log.
    void aLongOutageIsOneReport()
    {
        startPolling();
        // A first healthy minute, so the outage starts on a station that has already polled.
        run(1min);
        failPolls(60);
        run(62min);
        // Sixty failures are used up within the 62 minutes, so polling is healthy again before the
        // checks.
        QVERIFY(!ref().read(stationHealthProvider)->failing());

        const ReceivedEnvelopes got = received();
        QCOMPARE(eventTexts(got).size(), 1);
        const QStringList statuses = statusesOf(got);
        // Twelve check-ins over the hour give one every five minutes while the outage lasts.
        QCOMPARE(statuses.count("error"), 12);
        QCOMPARE(statuses.constLast(), QStringLiteral("ok"));
        ref().read(timerControllerProvider)->stop();
        QCOMPARE(logged(QStringLiteral("error"), QStringLiteral("polls failed")).size(), 1);
        QCOMPARE(logged(QStringLiteral("info"), QStringLiteral("answers the polls again")).size(),
                 1);
    }
};

// QTEST_MAIN creates the application object and its event loop, which the loopback exchanges and
// the endpoint's wait depend on.
QTEST_MAIN(StationHealthTest)
#include "station_health_test.moc"

// Reports from the service simulator printed through the real print system: a private cupsd
// with a queue on a virtual printer that keeps what it receives (scripts/services/print-stack).
// The printed mark must tell the truth, and a report marked not printed leaves no job behind;
// while the printer cannot print, reports wait for it.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/data/print_ledger.h"
#include "core/features/home/data/print_system_repository.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/logging/log_sink.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/preferences/preferences.h"
#include "printing_registration.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "simulator_requests.h"
#include "station_fixture.h"
#include "test_services.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

Q_DECLARE_METATYPE(PrinterCondition)

namespace {

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAll()).trimmed();
}

// One map of NAME=value fields per document the virtual printer received.
QList<QMap<QString, QString>> receivedJobs(const QString &jobLog)
{
    QFile file(jobLog);
    QList<QMap<QString, QString>> jobs;
    if (!file.open(QIODevice::ReadOnly))
        return jobs;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QMap<QString, QString> fields;
        for (const QString &field : QString::fromUtf8(line).split(u'\t')) {
            const auto equals = field.indexOf(u'=');
            fields.insert(field.left(equals), field.mid(equals + 1));
        }
        jobs.append(fields);
    }
    return jobs;
}

} // namespace

class PipelineCupsTest final : public QObject
{
    Q_OBJECT

private:
    PrintStackServices m_services;
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<ServiceSimulator> m_simulator;

    Ref &ref() { return m_station->ref(); }

    std::shared_ptr<HomePageService> service() { return ref().read(homePageServiceProvider); }

    QString printStack(const QString &command)
    {
        // The script that started the stack, in this source tree (named by the test's
        // environment, so that the compiled test carries no path of one checkout).
        const QString script = qEnvironmentVariable("TARV_SOURCE_DIR") +
                               QStringLiteral("/scripts/services/print-stack");
        return runTool(script, {command, QFileInfo(m_services.jobLog).absolutePath()});
    }

    QString pendingJobs()
    {
        return runTool(QStringLiteral("lpstat"), {QStringLiteral("-o"), m_services.printerName});
    }

    // Fetches the reports completed just now and prints them as a poll tick would.
    QList<Report> fetchAndPrint()
    {
        if (!awaitOutcome(service()->engine()->poll()).value)
            return {};
        return ref().read(reportListProvider);
    }

    void completeService(const QString &id, const QString &carNumber = {})
    {
        SimulatedReport report;
        report.id = id;
        report.carNumber = carNumber;
        report.end = QDateTime::currentDateTime().addSecs(-5);
        m_simulator->addReport(report);
    }

private slots:
    void initTestCase()
    {
        TARV_REQUIRE_SERVICE(missingPrintStack());
        m_services = printStackServices();
    }

    void init()
    {
        // The real print system works in real time.
        m_station = std::make_unique<StationFixture>(std::make_shared<RealClock>());
        m_simulator = std::make_unique<ServiceSimulator>();
        QVERIFY(m_simulator->listen());
        serveOnVirtualTime(*m_simulator);
        auto credentials = std::make_shared<FakeCredentialStore>();
        credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
        m_station->registerPlugin(QStringLiteral("printing"), registerPrintingPlugin);
        m_station->provide<CredentialStorePlugin>(credentials);
        m_station->provide<PreferencesPlugin>(std::make_shared<FakePreferences>());
        m_station->configure(QStringLiteral("BASE_URL=") + m_simulator->baseUrl().toString() +
                             QStringLiteral("\nDO_PRINTING=true\n"));
        m_station->keepStationFilesIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref().set(selectedPrinterUrlProvider, m_services.printerUrl);
    }

    void cleanup()
    {
        printStack(QStringLiteral("start-printer"));
        printStack(QStringLiteral("resume-printer"));
        runTool(QStringLiteral("cupsaccept"),
                {QStringLiteral("-h"), m_services.cupsServer, m_services.printerName});
        m_station.reset();
        m_simulator.reset();
    }

    void eachReportTypeIsPrintedOnceInItsOrientation_data()
    {
        QTest::addColumn<int>("reportType");
        // What reaches the printer: the landscape page turned onto the A4 sheet, not scaled.
        QTest::addColumn<QString>("pageFacts");
        QTest::addColumn<QString>("carNumber");
        // The job's name: the report's id and as much of the car number as the print system's
        // 255 bytes hold ("Report C-1-<13 digits> · " is 28 bytes, each 品 3).
        QTest::addColumn<QString>("carNumberInJobName");
        QTest::newRow("horizontal") << 0 << "Page size: 841.89 x 595.276 pts (A4) rot 270"
                                    << "品川 300 あ 12-34"
                                    << "品川 300 あ 12-34";
        QTest::newRow("vertical, a long car number")
            << 1 << "Page size: 595.276 x 841.89 pts (A4) rot 0" << QString(100, QChar(0x54C1))
            << QString(75, QChar(0x54C1));
    }
    // Each report is printed once, as a job named by the report, which the print system still
    // finds by the report after the station's restart.
    void eachReportTypeIsPrintedOnceInItsOrientation()
    {
        QFETCH(int, reportType);
        QFETCH(QString, pageFacts);
        QFETCH(QString, carNumber);
        QFETCH(QString, carNumberInJobName);
        ref().set(savedReportTypeIndexProvider, reportType);
        const QString id =
            QStringLiteral("C-%1-%2").arg(reportType).arg(QDateTime::currentMSecsSinceEpoch());
        completeService(id, carNumber);
        const auto jobsBefore = receivedJobs(m_services.jobLog).size();

        const QList<Report> listed = fetchAndPrint();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().id(), std::optional<QString>(id));
        QCOMPARE(listed.first().printed(), std::optional<bool>(true));

        QTRY_COMPARE(receivedJobs(m_services.jobLog).size(), jobsBefore + 1);
        const auto received = receivedJobs(m_services.jobLog).constLast();
        QCOMPARE(received.value(QStringLiteral("IPP_JOB_NAME")),
                 QStringLiteral("Report ") + id + QStringLiteral(" · ") + carNumberInJobName);
        QVERIFY2(received.value(QStringLiteral("IPP_MEDIA_COL"))
                     .contains(QLatin1String("x-dimension=21000 y-dimension=29700")),
                 qPrintable(received.value(QStringLiteral("IPP_MEDIA_COL"))));
        const QString info =
            runTool(QStringLiteral("pdfinfo"), {received.value(QStringLiteral("file"))});
        const auto field = [&info](const QString &name) {
            const QRegularExpression line(QStringLiteral("^") + name + QStringLiteral(":\\s+(.*)$"),
                                          QRegularExpression::MultilineOption);
            return line.match(info).captured(1).trimmed();
        };
        QCOMPARE(field(QStringLiteral("Pages")), QStringLiteral("1"));
        QCOMPARE(QString(QStringLiteral("Page size: ") + field(QStringLiteral("Page size")) +
                         QStringLiteral(" rot ") + field(QStringLiteral("Page rot"))),
                 pageFacts);
        QVERIFY(pendingJobs().isEmpty());

        m_station->restart();
        const auto found =
            awaitOutcome(ref()
                             .read(printSystemRepositoryProvider)
                             ->findJob(m_services.printerUrl, QStringLiteral("Report ") + id));
        QVERIFY(found.value && found.value->has_value());
        // The newest job the print system completed is the report's.
        const QStringList completed =
            runTool(QStringLiteral("lpstat"),
                    {QStringLiteral("-h"), m_services.cupsServer, QStringLiteral("-W"),
                     QStringLiteral("completed"), QStringLiteral("-o"), m_services.printerName})
                .split(u'\n');
        const QString jobName = m_services.printerName + u'-' + QString::number((*found.value)->id);
        QVERIFY2(std::none_of(completed.cbegin(), completed.cend(),
                              [&](const QString &line) {
                                  const QString other = line.section(u' ', 0, 0);
                                  return other.section(u'-', -1).toInt() > (*found.value)->id;
                              }) &&
                     completed.join(u'\n').contains(jobName + u' '),
                 qPrintable(jobName + u'\n' + completed.join(u'\n')));
    }

    void aPausedQueueGivesANotPrintedMarkAndNoJob()
    {
        printStack(QStringLiteral("pause-printer"));
        completeService(QStringLiteral("P-%1").arg(QDateTime::currentMSecsSinceEpoch()));
        const auto jobsBefore = receivedJobs(m_services.jobLog).size();
        const QList<Report> listed = fetchAndPrint();
        QCOMPARE(listed.first().printed(), std::optional<bool>(false));
        QVERIFY2(pendingJobs().isEmpty(), qPrintable(pendingJobs()));
        printStack(QStringLiteral("resume-printer"));
        QTest::qWait(2000); // nothing may come out after the false mark
        QCOMPARE(receivedJobs(m_services.jobLog).size(), jobsBefore);
    }

    void anUnreachablePrinterGivesANotPrintedMarkAtTheLimit()
    {
        printStack(QStringLiteral("stop-printer"));
        completeService(QStringLiteral("U-%1").arg(QDateTime::currentMSecsSinceEpoch()));
        const QList<Report> listed = fetchAndPrint();
        QCOMPARE(listed.first().printed(), std::optional<bool>(false));
        QVERIFY2(pendingJobs().isEmpty(), qPrintable(pendingJobs()));

        // Read from the log's file, not through LogSink::records ("Coroutines" in
        // docs/architecture.md).
        const QStringList errors = m_station->loggedMessages(QStringLiteral("error"));
        // The printer's own message is in the record.
        QVERIFY2(errors.join(u'\n').contains(QStringLiteral("message: \"")),
                 qPrintable(errors.join(u'\n')));
    }

    void aPrinterThatCannotPrintHoldsReportsUntilItIsBack_data()
    {
        QTest::addColumn<QString>("breakIt"); // a print-stack command, or a CUPS tool
        QTest::addColumn<QString>("mendIt");
        QTest::addColumn<PrinterCondition>("shown");
        QTest::newRow("queue paused") << "pause-printer"
                                      << "resume-printer" << PrinterCondition::Paused;
        QTest::newRow("queue refusing jobs") << "cupsreject"
                                             << "cupsaccept" << PrinterCondition::NotAccepting;
        QTest::newRow("printer switched off") << "stop-printer"
                                              << "start-printer" << PrinterCondition::Offline;
    }
    // The real queue's state reaches the app bar within a poll; reports completed meanwhile wait
    // and come out once each, in order, when the printer is back. The station's waits run on a
    // fake clock, moved while the print system works in real time.
    void aPrinterThatCannotPrintHoldsReportsUntilItIsBack()
    {
        QFETCH(QString, breakIt);
        QFETCH(QString, mendIt);
        QFETCH(PrinterCondition, shown);
        auto clock = std::make_shared<FakeClock>(QDateTime::currentDateTime());
        setClock(clock);
        const auto advance = [&clock](std::chrono::seconds duration, int realMsPerSecond) {
            for (auto passed = std::chrono::seconds(0); passed < duration;
                 passed += std::chrono::seconds(1)) {
                clock->advance(std::chrono::seconds(1));
                QTest::qWait(realMsPerSecond);
            }
        };
        const auto change = [this](const QString &command) {
            if (command.startsWith(QStringLiteral("cups")))
                runTool(command,
                        {QStringLiteral("-h"), m_services.cupsServer, m_services.printerName});
            else
                printStack(command);
        };
        const auto state = [this] { return ref().read(printerStateProvider).condition; };
        auto monitor = ref().read(printerMonitorProvider);
        monitor->start();
        QTRY_COMPARE(state(), PrinterCondition::Ready);
        QCOMPARE(ref().read(printerStateProvider).printerName, m_services.printerName);

        change(breakIt);
        advance(PrinterMonitor::readInterval, 10);
        QTRY_COMPARE(state(), shown);

        const qsizetype jobsBefore = receivedJobs(m_services.jobLog).size();
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        const QStringList ids{QStringLiteral("W1-") + stamp, QStringLiteral("W2-") + stamp};
        for (const QString &id : ids)
            completeService(id);
        clock->setNow(QDateTime::currentDateTime());
        auto polling = service()->engine()->poll();
        advance(std::chrono::minutes(2), 10);
        QCOMPARE(ref().read(heldReportIdsProvider), QSet<QString>(ids.cbegin(), ids.cend()));
        QVERIFY(ref().read(pendingRetriesProvider).isEmpty());
        QVERIFY2(pendingJobs().isEmpty(), qPrintable(pendingJobs()));
        QCOMPARE(receivedJobs(m_services.jobLog).size(), jobsBefore);

        change(mendIt);
        // Within a poll the hold ends; the jobs print in real time while the clock moves on.
        for (int step = 0; step < 120 && receivedJobs(m_services.jobLog).size() < jobsBefore + 2;
             ++step)
            advance(std::chrono::seconds(1), 250);
        QTRY_COMPARE(receivedJobs(m_services.jobLog).size(), jobsBefore + 2);
        QVERIFY(ref().read(heldReportIdsProvider).isEmpty());
        QStringList fetchedPdfs;
        for (const RecordedRequest &recorded : m_simulator->requests())
            if (recorded.route == SimulatedRoute::Pdf)
                fetchedPdfs.append(recorded.path.section(QLatin1Char('/'), 2, 2));
        QCOMPARE(fetchedPdfs, ids);
        advance(std::chrono::minutes(2), 10); // and nothing comes out twice
        QCOMPARE(receivedJobs(m_services.jobLog).size(), jobsBefore + 2);
        for (const Report &report : ref().read(reportListProvider))
            QCOMPARE(report.printed(), std::optional<bool>(true));
        monitor->stop();
    }

    void aJobSentBeforeAStopIsAskedAboutNotSentBlindlyAgain_data()
    {
        QTest::addColumn<bool>("cancelledWhileOff");
        QTest::addColumn<int>("downloads");
        QTest::newRow("the job printed while the station was off") << false << 1;
        QTest::newRow("the job was cancelled while the station was off") << true << 2;
    }

    // A station stopped with a job at the print system: after the start it asks about that job
    // and prints the report again only when the job did not come out.
    void aJobSentBeforeAStopIsAskedAboutNotSentBlindlyAgain()
    {
        QFETCH(bool, cancelledWhileOff);
        QFETCH(int, downloads);
        awaitOutcome(Preferences::instance().setStringList(
            QStringLiteral("user_info_list"), {QStringLiteral("acme"), QStringLiteral("night")}));
        const QString id = QStringLiteral("J-%1").arg(QDateTime::currentMSecsSinceEpoch());
        completeService(id);
        const auto jobsBefore = receivedJobs(m_services.jobLog).size();

        // What the stopped station left: the report taken on, its job held at a paused queue.
        printStack(QStringLiteral("pause-printer"));
        const auto fetched = awaitOutcome(service()->engine()->fetch());
        QCOMPARE(fetched.value->size(), 1);
        const Report report = fetched.value->first();
        const auto pdf = awaitOutcome(
            downloadPdf(ref(), *report.url(),
                        {QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("10"),
                         QStringLiteral("7"), QStringLiteral("1.0"), QStringLiteral("formal")}));
        PrintJobRequest request;
        request.printerUrl = m_services.printerUrl;
        request.pdfPath = (*pdf.value)->body->path();
        auto printing = PluginRegistry::instance().find<PrintingPlugin>();
        const auto job = awaitOutcome(printing->submit(request));
        QVERIFY(job.value);
        ref().read(printLedgerProvider)->recordJob(id, *job.value);

        if (cancelledWhileOff)
            awaitOutcome(printing->cancel(*job.value));
        printStack(QStringLiteral("resume-printer"));

        // The start: a new station over the same state file.
        receivedReportIds().clear();
        m_station->restart();
        ref().set(selectedPrinterUrlProvider, m_services.printerUrl);
        awaitOutcome(service()->resumeRun());

        QTRY_VERIFY_WITH_TIMEOUT(
            ref().read(printLedgerProvider)->unsettled(QStringLiteral("acme")).isEmpty(), 30000);
        QTRY_COMPARE(receivedJobs(m_services.jobLog).size(), jobsBefore + 1);
        QTest::qWait(2000); // and nothing more comes out
        QCOMPARE(receivedJobs(m_services.jobLog).size(), jobsBefore + 1);
        qsizetype pdfRequests = 0;
        for (const RecordedRequest &recorded : m_simulator->requests())
            pdfRequests += recorded.route == SimulatedRoute::Pdf;
        QCOMPARE(pdfRequests, downloads);
        QVERIFY(ref().read(printLedgerProvider)->isKnown(id));
    }
};

QTEST_MAIN(PipelineCupsTest)
#include "pipeline_cups_test.moc"

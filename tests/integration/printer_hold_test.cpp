// Reports held while the printer cannot print, against the service simulator over real HTTP on
// 127.0.0.1 and a print system whose printer state the test sets, in virtual time: nothing is
// submitted while held, the reports go out in order once each when the printer is back, a wait
// past the limit marks the report not printed, a job waiting behind another is followed, and an
// operator's print of a report on its way is its only print; a follow-up survives a step of the
// wall clock and a stop.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/data/print_ledger.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/preferences/preferences.h"
#include "loopback_settle.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "fake_printing.h"
#include "simulator_requests.h"
#include "station_fixture.h"

#include <QTest>

#include <vector>

using namespace std::chrono_literals;

namespace {

const QString company = QStringLiteral("acme");

} // namespace

class PrinterHoldTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationFixture> m_station;
    std::shared_ptr<FakePrinting> m_printing;
    std::unique_ptr<ServiceSimulator> m_simulator;
    // A stopped station's print system: its suspended work never resumes but still holds it.
    std::shared_ptr<FakePrinting> m_stoppedPrinting;
    // The polls under way, kept to their end.
    std::vector<QCoro::Task<QList<Report>>> m_polls;

    Ref &ref() { return m_station->ref(); }

    void settle() { settleExchanges(*m_simulator, *m_station, 20ms); }

    void run(std::chrono::seconds duration)
    {
        runSettling(*m_simulator, *m_station, duration, {}, 20ms);
    }

    std::shared_ptr<HomePageService> service() { return ref().read(homePageServiceProvider); }

    Report listed(const QString &id)
    {
        for (const Report &report : ref().read(reportListProvider))
            if (report.id() == id)
                return report;
        return Report();
    }

    // Takes services completed now on as a poll would: fetched, admitted and printed in order.
    void fetchAndPrint(const QStringList &ids)
    {
        for (const QString &id : ids) {
            SimulatedReport report;
            report.id = id;
            report.end = m_station->clock().now().addSecs(-5);
            m_simulator->addReport(report);
        }
        m_polls.push_back(service()->engine()->poll());
        settle();
    }

    void setPrinter(PrinterStatus status)
    {
        m_printing->printer = std::move(status);
        awaitOutcome(ref().read(printerMonitorProvider)->refresh());
    }

    QStringList documentNames()
    {
        QStringList names;
        for (const PrintJobRequest &request : std::as_const(m_printing->submitted))
            names.append(request.documentName);
        return names;
    }

    void configure(const QString &doPrinting)
    {
        m_station->configure(QStringLiteral("BASE_URL=") + m_simulator->baseUrl().toString() +
                             QStringLiteral("\nDO_PRINTING=") + doPrinting +
                             QStringLiteral("\nPRINTER_WAIT_MINUTES=5\n"));
    }

    QStringList unsettledIds()
    {
        QStringList ids;
        for (const UnsettledReport &entry : ref().read(printLedgerProvider)->unsettled(company))
            ids.append(entry.report.id().value_or(QString()));
        return ids;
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
        auto credentials = std::make_shared<FakeCredentialStore>();
        credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
        m_station->provide<PrintingPlugin>(m_printing);
        m_station->provide<ConnectivityPlugin>(connectivity);
        m_station->provide<CredentialStorePlugin>(credentials);
        m_station->provide<PreferencesPlugin>(std::make_shared<FakePreferences>());
        awaitOutcome(Preferences::instance().setStringList(
            QStringLiteral("user_info_list"),
            {QStringLiteral("acme"), QStringLiteral("operator")}));
        configure(QStringLiteral("true"));
        m_station->keepStationFilesIn();
        ref().set(selectedPrinterUrlProvider, QStringLiteral("ipp://localhost/printers/Test"));
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
    }

    void cleanup()
    {
        ref().read(printerMonitorProvider)->stop();
        m_station->clock().advance(3h); // work under way ends before its cells go
        settle();
        m_polls.clear();
        m_station.reset();
        m_stoppedPrinting.reset();
        receivedReportIds().clear();
        m_simulator.reset();
    }

    void heldReportsGoOutInOrderOnceEachWhenThePrinterIsBack()
    {
        setPrinter(queueStatus(PrinterQueueState::Stopped, "paused", "Paused"));
        fetchAndPrint({"H-1", "H-2"});
        run(30s);
        // A later poll's report waits behind them.
        fetchAndPrint({"H-3"});
        run(90s);

        QVERIFY(m_printing->submitted.isEmpty());
        QVERIFY(pdfRequestIds(*m_simulator).isEmpty());
        QCOMPARE(ref().read(heldReportIdsProvider), (QSet<QString>{"H-1", "H-2", "H-3"}));
        QVERIFY(ref().read(pendingRetriesProvider).isEmpty()); // no try is used up
        QCOMPARE(unsettledIds(), (QStringList{"H-1", "H-2", "H-3"}));
        QCOMPARE(listed("H-1").printed(), std::nullopt);
        // Their print buttons rest: no second print while they wait.
        QVERIFY(ref().read(printingReportIdsProvider).contains(QStringLiteral("H-3")));

        setPrinter(queueStatus(PrinterQueueState::Idle));
        run(20s);
        QCOMPARE(m_printing->submitted.size(), 3);
        QCOMPARE(pdfRequestIds(*m_simulator), (QStringList{"H-1", "H-2", "H-3"}));
        QVERIFY(ref().read(heldReportIdsProvider).isEmpty());
        for (const char *id : {"H-1", "H-2", "H-3"})
            QCOMPARE(listed(id).printed(), std::optional<bool>(true));
        QVERIFY(unsettledIds().isEmpty());
        run(2min);
        QCOMPARE(m_printing->submitted.size(), 3);
    }

    void aWarningNeverHolds()
    {
        setPrinter(queueStatus(PrinterQueueState::Idle, "toner-low-warning"));
        fetchAndPrint({"W-1"});
        run(5s);
        QCOMPARE(m_printing->submitted.size(), 1);
        QCOMPARE(listed("W-1").printed(), std::optional<bool>(true));
    }

    void aReportThatWaitedPastTheLimitIsNotPrintedAndGoesToItsTries()
    {
        PrinterStatus offline = queueStatus(PrinterQueueState::Idle);
        offline.deviceAnswers = false;
        setPrinter(offline);
        fetchAndPrint({"L-1"});
        run(4min);
        QCOMPARE(listed("L-1").printed(), std::nullopt);
        run(61s);

        QVERIFY(m_printing->submitted.isEmpty());
        QCOMPARE(listed("L-1").printed(), std::optional<bool>(false));
        QVERIFY(ref().read(heldReportIdsProvider).isEmpty());
        QVERIFY(ref().read(pendingRetriesProvider).contains(QStringLiteral("L-1")));
        QCOMPARE(unsettledIds(), QStringList{"L-1"});

        // Its try finds the printer back.
        setPrinter(queueStatus(PrinterQueueState::Idle));
        run(70s);
        QCOMPARE(m_printing->submitted.size(), 1);
        QCOMPARE(listed("L-1").printed(), std::optional<bool>(true));
    }

    void aJobWaitingBehindAnotherIsFollowedPastTheLimit()
    {
        // Pending with no fault for a minute (someone else's long job), then printed.
        m_printing->statusOf = [this](const PrintJob &, int) {
            return m_station->clock().now() < QDateTime(QDate(2024, 5, 1), QTime(9, 1, 30))
                       ? jobStatus(PrintJobState::Pending)
                       : jobStatus(PrintJobState::Completed);
        };
        fetchAndPrint({"Q-1"});
        run(40s);
        QVERIFY(m_printing->cancelled.isEmpty());
        QCOMPARE(listed("Q-1").printed(), std::nullopt); // neither ✓ nor ✗ while it waits
        QVERIFY(ref().read(pendingRetriesProvider).isEmpty());

        run(60s);
        QVERIFY(m_printing->cancelled.isEmpty());
        QCOMPARE(m_printing->submitted.size(), 1);
        QCOMPARE(listed("Q-1").printed(), std::optional<bool>(true));
        QVERIFY(unsettledIds().isEmpty());
    }

    // A job followed past the limit leaves the line: the reports held behind it go out as soon
    // as the printer can print, not after its follow-up.
    void aFollowedJobDoesNotHoldTheReportsBehindIt()
    {
        // The first job waits behind someone else's for three minutes; every other one completes.
        const QDateTime firstCompletes = m_station->clock().now().addSecs(180);
        m_printing->statusOf = [this, firstCompletes](const PrintJob &job, int) {
            return jobStatus(job.id == 1 && m_station->clock().now() < firstCompletes
                                 ? PrintJobState::Pending
                                 : PrintJobState::Completed);
        };
        setPrinter(queueStatus(PrinterQueueState::Stopped, "media-empty-error", "Out of paper"));
        fetchAndPrint({"B-1", "B-2"});
        run(5s);
        QVERIFY(m_printing->submitted.isEmpty());
        QCOMPARE(ref().read(heldReportIdsProvider).size(), 2);

        setPrinter(queueStatus(PrinterQueueState::Idle));
        run(40s);
        QCOMPARE(documentNames(), (QStringList{"Report B-1", "Report B-2"}));
        QCOMPARE(listed("B-1").printed(), std::nullopt); // its job still waits its turn
        QCOMPARE(listed("B-2").printed(), std::optional<bool>(true));
        QCOMPARE(unsettledIds(), QStringList{"B-1"});

        run(3min);
        QCOMPARE(listed("B-1").printed(), std::optional<bool>(true));
        QVERIFY(unsettledIds().isEmpty());
        QCOMPARE(m_printing->submitted.size(), 2);
        QVERIFY(m_printing->cancelled.isEmpty());
    }

    // With printing switched off no job is sent, so no printer holds a report back: each counts
    // as printed after the closing pause.
    void withPrintingSwitchedOffNothingWaitsForThePrinter()
    {
        configure(QStringLiteral("FALSE"));
        setPrinter(queueStatus(PrinterQueueState::Stopped, "media-empty-error", "Out of paper"));
        fetchAndPrint({"S-1", "S-2"});
        run(10s);
        QVERIFY(m_printing->submitted.isEmpty());
        QVERIFY(ref().read(heldReportIdsProvider).isEmpty());
        QCOMPARE(listed("S-1").printed(), std::optional<bool>(true));
        QCOMPARE(listed("S-2").printed(), std::optional<bool>(true));
        QVERIFY(unsettledIds().isEmpty());
        run(10min);
        QVERIFY(ref().read(pendingRetriesProvider).isEmpty());
        QCOMPARE(listed("S-2").printed(), std::optional<bool>(true));
    }

    // The operator prints a report whose batch is still busy with the one before it: the batch
    // passes over it when it gets there.
    void aReportTheOperatorPrintedIsPassedOverByItsBatch()
    {
        // The first job takes ten seconds; every other one completes at once.
        m_printing->statusOf = [](const PrintJob &job, int look) {
            return jobStatus(job.id == 1 && look < 20 ? PrintJobState::Processing
                                                      : PrintJobState::Completed);
        };
        fetchAndPrint({"M-1", "M-2"});
        run(2s);
        QCOMPARE(documentNames(), QStringList{"Report M-1"});
        auto manual = service()->printReport(listed("M-2"));
        QTRY_COMPARE(documentNames(), (QStringList{"Report M-1", "Report M-2"}));
        run(30s);
        QCOMPARE(documentNames(), (QStringList{"Report M-1", "Report M-2"}));
        QCOMPARE(listed("M-1").printed(), std::optional<bool>(true));
        QCOMPARE(listed("M-2").printed(), std::optional<bool>(true));
        QVERIFY(unsettledIds().isEmpty());
        run(20min);
        QCOMPARE(m_printing->submitted.size(), 2);
    }

    // The batch reaches a report while the operator's print of it is still under way, and that
    // print then fails: the report is printed in its place after all, once.
    void aReportWhoseOperatorsPrintFailsIsPrintedAfterItsBatchPassedIt()
    {
        // The first job takes ten seconds; the operator's works on past the limit and is then
        // aborted; every other one completes at once.
        m_printing->statusOf = [](const PrintJob &job, int look) {
            if (job.id == 1)
                return jobStatus(look < 20 ? PrintJobState::Processing : PrintJobState::Completed);
            if (job.id == 2)
                return jobStatus(look < 60 ? PrintJobState::Processing : PrintJobState::Aborted);
            return jobStatus(PrintJobState::Completed);
        };
        fetchAndPrint({"M-1", "M-2"});
        run(2s);
        auto manual = service()->printReport(listed("M-2"));
        run(30s); // M-1 is done and its batch passes over M-2, whose job is followed
        QCOMPARE(documentNames(), (QStringList{"Report M-1", "Report M-2"}));
        QCOMPARE(listed("M-1").printed(), std::optional<bool>(true));

        run(3min);
        QCOMPARE(documentNames(), (QStringList{"Report M-1", "Report M-2", "Report M-2"}));
        QCOMPARE(listed("M-2").printed(), std::optional<bool>(true));
        QVERIFY(unsettledIds().isEmpty());
        run(20min);
        QCOMPARE(m_printing->submitted.size(), 3);
    }

    // While a job waiting its turn is followed, the report's print button rests: a press of it
    // starts no second job, and the job's late failure leads to one automatic try.
    void aReportFollowedPastTheLimitIsNotPrintedBesideItsJob()
    {
        // The first job waits its turn for a minute and is then aborted.
        m_printing->statusOf = [this](const PrintJob &job, int) {
            if (job.id > 1)
                return jobStatus(PrintJobState::Completed);
            return m_station->clock().now() < QDateTime(QDate(2024, 5, 1), QTime(9, 1, 30))
                       ? jobStatus(PrintJobState::Pending)
                       : jobStatus(PrintJobState::Aborted);
        };
        fetchAndPrint({"F-1"});
        run(40s);
        QVERIFY(ref().read(printingReportIdsProvider).contains(QStringLiteral("F-1")));
        auto manual = service()->printReport(listed("F-1"));
        run(10s);
        QCOMPARE(m_printing->submitted.size(), 1);

        run(1min); // aborted: its try a minute later prints it
        QVERIFY(ref().read(printingReportIdsProvider).isEmpty());
        run(2min);
        QCOMPARE(documentNames(), (QStringList{"Report F-1", "Report F-1"}));
        QCOMPARE(listed("F-1").printed(), std::optional<bool>(true));
        QVERIFY(unsettledIds().isEmpty());
        run(20min);
        QCOMPARE(m_printing->submitted.size(), 2);
    }

    // The follow-up of a job waiting its turn is timed on the monotonic clock: a wall clock set
    // forward ends it no sooner.
    void aWallClockSetForwardDoesNotEndAFollowUp()
    {
        m_printing->statusOf = [](const PrintJob &, int look) {
            return jobStatus(look < 100 ? PrintJobState::Pending : PrintJobState::Completed);
        };
        fetchAndPrint({"C-1"});
        run(30s);
        m_station->clock().stepWall(3h);
        run(2min);
        QVERIFY(m_printing->cancelled.isEmpty());
        QCOMPARE(m_printing->submitted.size(), 1);
        QCOMPARE(listed("C-1").printed(), std::optional<bool>(true));
        QVERIFY(unsettledIds().isEmpty());
    }

    // Stopped after the print system took the job and before its answer: at the start, the job
    // still printing at the limit is followed, and its late failure leads to a try.
    void aJobOfAnEarlierRunStillPrintingAtTheLimitIsFollowed()
    {
        m_printing->holdSubmissions = true;
        fetchAndPrint({"E-1"});
        QTRY_COMPARE(m_printing->submitted.size(), 1);
        const PrintJobRequest handedOver = m_printing->submitted.first();

        m_stoppedPrinting = std::exchange(m_printing, std::make_shared<FakePrinting>());
        m_station->restart(std::make_shared<FakeClock>(m_station->clock().now().addSecs(60)));
        m_station->provide<PrintingPlugin>(m_printing);
        receivedReportIds().clear();
        ref().set(selectedPrinterUrlProvider, QStringLiteral("ipp://localhost/printers/Test"));
        m_printing->acceptWithoutAnswer(handedOver);
        m_printing->statusOf = [](const PrintJob &job, int look) {
            if (job.id > 1)
                return jobStatus(PrintJobState::Completed);
            return jobStatus(look < 60 ? PrintJobState::Processing : PrintJobState::Aborted);
        };
        awaitOutcome(service()->resumeRun());
        run(25s);
        QVERIFY(m_printing->submitted.isEmpty());
        run(2min);
        QCOMPARE(m_printing->submitted.size(), 1);
        QCOMPARE(listed("E-1").printed(), std::optional<bool>(true));
        QVERIFY(unsettledIds().isEmpty());
    }
};

QTEST_MAIN(PrinterHoldTest)
#include "printer_hold_test.moc"

// The print step's rules: the time limit, the truthful printed mark, the switch that turns
// printing off, the shared flags of overlapping prints, and the recording of the mark.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/engine/pdf_hand_over.h"
#include "core/features/home/engine/print_engine.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/config/dot_env.h"
#include "core/platform/logging/log_sink.h"

#include "await_outcome.h"
#include "fake_printing.h"
#include "station_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace std::chrono_literals;

// These registrations make the two column types of
// theDownloadedFileIsPrivateAndGoneAfterTheJob_data usable by QTest.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(PrintJobState)

namespace {

// init selects this printer, and every submitted request is checked against it.
const QString printerUrl = QStringLiteral("ipp://localhost:8632/printers/TestPrinter");

// Runs a task and tells when it has ended, so virtual time can be moved meanwhile.
template <class T> struct Started
{
    // The slot is shared with the coroutine started by start, so it can be filled after the
    // Started value has been returned and copied. It stays empty until the task ends, which is
    // what finished reports.
    std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
    bool finished() const { return result->has_value(); }
    // Only meaningful once finished is true, since it dereferences the stored optional.
    const T &value() const { return **result; }
};

// Awaits the task and stores its value through the coroutine's own copy of the shared pointer.
template <class T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> into)
{
    *into = co_await std::move(task);
}

// QCoro tasks begin running at once, so when start returns, the hand-over has reached its first
// wait. The test then moves virtual time to let it go on, and checks finished.
template <class T> Started<T> start(QCoro::Task<T> task)
{
    Started<T> started;
    (void)keep<T>(std::move(task), started.result);
    return started;
}

// The id is both in the URL and the last argument, so two reports built from the same id compare
// equal, as the list test relies on.
Report report(const QString &id)
{
    return Report(QStringLiteral("http://127.0.0.1:1/reports/%1/pdf").arg(id), std::nullopt,
                  std::nullopt, 10, std::nullopt, std::nullopt, id);
}

QByteArray pdfBytes()
{
    // The fake printer must receive exactly these bytes in request.pdf.
    return QByteArrayLiteral("%PDF-1.4 test");
}

// An answer as the repository hands it over: its body in a downloaded file.
PdfAnswer pdf()
{
    // The body is written and finished before the answer is built, with status 200.
    auto body = DownloadedPdf::create();
    body->file().write(pdfBytes());
    body->finishWriting();
    return PdfAnswer{200, body};
}

// Whether the answer's PDF counts as printed, as the engine's hand-over judges it.
QCoro::Task<bool> handOver(Ref ref, std::optional<PdfAnswer> answer)
{
    // Only the printed flag of the hand-over's result is kept.
    auto handingOver = handOverPdf(std::move(ref), std::move(answer));
    co_return (co_await handingOver).printed;
}

} // namespace

class PipelinePrintingTest final : public QObject
{
    Q_OBJECT

private:
    // Rebuilt by init for each test function and dropped by cleanup, so no state carries from one
    // test to the next.
    std::unique_ptr<StationFixture> m_station;
    // The fake print system. Tests set its knobs, such as statusOf, holdSubmissions and
    // submitError, and read what it recorded, such as submitted and cancelled.
    std::shared_ptr<FakePrinting> m_printing;

    Ref &ref() { return m_station->ref(); }
    FakeClock &clock() { return m_station->clock(); }

    std::shared_ptr<HomePageService> service() { return ref().read(homePageServiceProvider); }

    // The error records written so far, newest first, read from the log's file once its sink has
    // written everything (a new sink takes over). Not through LogSink::records ("Coroutines" in
    // docs/architecture.md).
    QStringList errorRecords()
    {
        // The path must be read before useNewLog replaces the sink, from the property useNewLog
        // stored on it.
        const QString path = ref().read(logProvider)->property("tarvPath").toString();
        useNewLog();
        QStringList messages;
        {
            // The connection is named after the path, so each log file gets its own connection.
            // The inner scope ends the database and query handles before removeDatabase, which
            // expects no handle to remain.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
            database.setDatabaseName(path);
            if (database.open()) {
                QSqlQuery query(QStringLiteral("SELECT message FROM log_records WHERE level = "
                                               "'error' ORDER BY id DESC"),
                                database);
                // Newest first means errors.first() is the record of the hand-over just run.
                while (query.next())
                    messages.append(query.value(0).toString());
            }
        }
        QSqlDatabase::removeDatabase(path);
        return messages;
    }

    void useNewLog()
    {
        LogSinkOptions options;
        // Each sink gets a new numbered file, log-1.sqlite, log-2.sqlite and so on. A file
        // therefore holds only records since the previous switch.
        options.databasePath = m_station->filePath(QStringLiteral("log-%1.sqlite").arg(++m_logs));
        auto sink = std::make_shared<LogSink>(options);
        sink->setProperty("tarvPath", options.databasePath);
        ref().set(logProvider, sink);
    }
    int m_logs = 0;

    void configure(const QString &doPrinting)
    {
        // The base URL points at port 1 of the local host. DO_PRINTING is the value under test.
        m_station->configure(QStringLiteral("BASE_URL=http://127.0.0.1:1\nDO_PRINTING=") +
                             doPrinting);
    }

private slots:
    // Runs before each test function: a new station, the fake print system, printing on, a fresh
    // log and the selected printer.
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        m_printing = std::make_shared<FakePrinting>();
        m_station->provide<PrintingPlugin>(m_printing);
        configure(QStringLiteral("true"));
        useNewLog();
        ref().set(selectedPrinterUrlProvider, printerUrl);
    }

    void cleanup() { m_station.reset(); }

    // First of all, before any download of this process: a PDF a killed station left behind
    // belongs to no job any more.
    void aFileLeftByAnEarlierRunIsRemovedBeforeTheFirstDownload()
    {
        // The file is placed in the download folder before this process creates any PDF. The first
        // create must both remove it and make its own file.
        const QString leftover =
            QDir(DownloadedPdf::folder()).filePath(QStringLiteral("report-leftover.pdf"));
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const auto first = DownloadedPdf::create();
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(QFileInfo::exists(first->path()));
    }

    void theMarkTellsWhatTheJobBecame_data()
    {
        QTest::addColumn<QList<PrintJobStatus>>("looks"); // the last one repeats
        QTest::addColumn<bool>("printed");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("recorded"); // in the error record when not printed

        const auto processing = jobStatus(PrintJobState::Processing);
        QTest::newRow("completed at once")
            << QList{jobStatus(PrintJobState::Completed)} << true << false << "";
        QTest::newRow("completed after a while")
            << QList{processing, processing, jobStatus(PrintJobState::Completed)} << true << false
            << "";
        // A job still processing at the limit without an error reason counts as printed and is not
        // cancelled.
        QTest::newRow("still printing at the limit, no error")
            << QList{processing} << true << false << "";
        // A reason of warning severity is not an error.
        QTest::newRow("still printing with a toner warning")
            << QList{jobStatus(PrintJobState::Processing, "toner-low-warning")} << true << false
            << "";
        QTest::newRow("aborted") << QList{jobStatus(PrintJobState::Aborted, "none",
                                                    "Filter failed")}
                                 << false << false << "Filter failed";
        // A job cancelled outside the station is not cancelled again.
        QTest::newRow("canceled elsewhere")
            << QList{jobStatus(PrintJobState::Canceled)} << false << false << "canceled";
        // A stopped, pending or held job at the limit counts as not printed, and the station
        // cancels it.
        QTest::newRow("job stopped")
            << QList{jobStatus(PrintJobState::Stopped)} << false << true << "stopped";
        QTest::newRow("never reached the printer")
            << QList{jobStatus(PrintJobState::Pending)} << false << true << "pending";
        QTest::newRow("held") << QList{jobStatus(PrintJobState::Held)} << false << true << "held";
        QTest::newRow("printer unreachable at the limit")
            << QList{jobStatus(PrintJobState::Processing, "connecting-to-device",
                               "The printer is not responding.")}
            << false << true << "The printer is not responding.";
        // There is no error reason here, so the message alone must be enough to judge the job
        // failed.
        QTest::newRow("network printer gone, said only in the message")
            << QList{jobStatus(PrintJobState::Processing, "none",
                               "The printer may not exist or is unavailable at this time.")}
            << false << true << "may not exist";
        QTest::newRow("printer out of paper")
            << QList{jobStatus(PrintJobState::Processing, "media-empty-error", "Out of paper")}
            << false << true << "Out of paper";
        // A reason without its severity is an error: the app bar and the hold read it so too.
        QTest::newRow("printer out of paper, reason without severity")
            << QList{jobStatus(PrintJobState::Processing, "media-empty", "Out of paper")} << false
            << true << "Out of paper";
        PrintJobStatus paused =
            jobStatus(PrintJobState::Pending, "paused", "Paused by the operator");
        paused.printerStopped = true;
        QTest::newRow("queue paused") << QList{paused} << false << true << "Paused by the operator";
        PrintJobStatus refusing = jobStatus(PrintJobState::Pending);
        refusing.printerAccepting = false;
        // A pending job in a queue that accepts no jobs fails, and the record says "not
        // accepting".
        QTest::newRow("queue refusing jobs") << QList{refusing} << false << true << "not accepting";
        // Refusing new jobs is no fault for a job already on its way.
        PrintJobStatus refusingWhilePrinting = jobStatus(PrintJobState::Processing);
        refusingWhilePrinting.printerAccepting = false;
        QTest::newRow("queue stops taking new jobs while this one prints")
            << QList{refusingWhilePrinting, jobStatus(PrintJobState::Completed)} << true << false
            << "";
    }
    void theMarkTellsWhatTheJobBecame()
    {
        QFETCH(QList<PrintJobStatus>, looks);
        QFETCH(bool, printed);
        QFETCH(bool, cancelled);
        QFETCH(QString, recorded);
        // Each poll gets the entry at its look index, and the last entry repeats: with three
        // entries, look 5 gets Completed.
        m_printing->statusOf = [looks](const PrintJob &, int look) {
            return looks.at(std::min<int>(look, looks.size() - 1));
        };
        // Index 1 selects the formal report, whose pages are portrait, as checked below.
        ref().set(savedReportTypeIndexProvider, 1);

        auto run = start(handOver(ref(), pdf()));
        // Two seconds past the time limit, every row has reached its verdict, including those
        // judged at the limit.
        clock().advance(HomePageService::printTimeLimit + 2s);
        QVERIFY(run.finished());
        QCOMPARE(run.value(), printed);

        QCOMPARE(m_printing->submitted.size(), 1);
        const PrintJobRequest &request = m_printing->submitted.first();
        QCOMPARE(request.printerUrl, printerUrl);
        QCOMPARE(request.pdf, pdfBytes());
        QCOMPARE(request.jobName, QStringLiteral("Document"));
        QCOMPARE(request.media, QStringLiteral("iso_a4_210x297mm"));
        QCOMPARE(request.orientation, PageOrientation::Portrait);
        // The cancel list is empty exactly when the row expects no cancel.
        QCOMPARE(m_printing->cancelled.isEmpty(), !cancelled);
        if (!printed) {
            const auto errors = errorRecords();
            QVERIFY(!errors.isEmpty());
            QVERIFY2(errors.first().contains(recorded), qPrintable(errors.first()));
        }
        QCOMPARE(ref().read(showAnimationProvider), false);
    }

    void aPrintSystemThatTakesNoJobGivesFalseWithinTheLimitAndTheJobIsCancelledLater()
    {
        // Submissions are held, so the job never gets an id. The hand-over must still end at the
        // time limit plus the finishing pause.
        m_printing->holdSubmissions = true;
        auto run = start(handOver(ref(), pdf()));
        QVERIFY(ref().read(showAnimationProvider));
        clock().advance(HomePageService::printTimeLimit - 1ms);
        QVERIFY(!run.finished());
        // Just past the limit, the finishing pause follows before the result is given.
        clock().advance(1ms + HomePageService::finishingPause);
        QVERIFY(run.finished());
        QCOMPARE(run.value(), false);
        QVERIFY(!ref().read(showAnimationProvider));
        QVERIFY(errorRecords().first().contains(QStringLiteral("took no job")));

        // Once the print system takes the held job late, it is cancelled as job 1. QTRY_COMPARE
        // polls because the cancel happens after events are processed.
        m_printing->releaseSubmissions();
        QTRY_COMPARE(m_printing->cancelled, QList<int>{1});
    }

    void printSystemFailuresGiveFalse()
    {
        // A refused submission ends the hand-over after only the finishing pause.
        m_printing->submitError = QStringLiteral("cupsd is not running");
        auto run = start(handOver(ref(), pdf()));
        clock().advance(HomePageService::finishingPause);
        QVERIFY(run.finished());
        QCOMPARE(run.value(), false);
        QVERIFY(errorRecords().first().contains(QStringLiteral("cupsd is not running")));

        m_printing->submitError.reset();
        // With no printer selected, the result is false without a submission, so the count stays
        // at the one from the first part.
        ref().set(selectedPrinterUrlProvider, QString());
        run = start(handOver(ref(), pdf()));
        clock().advance(HomePageService::finishingPause);
        QCOMPARE(run.value(), false);
        QCOMPARE(m_printing->submitted.size(), 1);
    }

    void printingSwitchedOffSendsNothingAndCountsAsPrinted_data()
    {
        QTest::addColumn<QString>("doPrinting");
        QTest::addColumn<bool>("sent");
        QTest::newRow("false") << "false" << false;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("FALSE") << "FALSE" << false;
        // Only "false", in any case, turns printing off; "no" still prints. When off, nothing is
        // sent, and the result is still true after the finishing pause.
        QTest::newRow("no") << "no" << true;
        QTest::newRow("true") << "true" << true;
    }
    void printingSwitchedOffSendsNothingAndCountsAsPrinted()
    {
        QFETCH(QString, doPrinting);
        QFETCH(bool, sent);
        configure(doPrinting);
        auto run = start(handOver(ref(), pdf()));
        QVERIFY(!run.finished());
        QVERIFY(ref().read(showAnimationProvider)); // shown for the finishing second
        clock().advance(HomePageService::finishingPause);
        QVERIFY(run.finished());
        QCOMPARE(run.value(), true);
        QCOMPARE(m_printing->submitted.size(), sent ? 1 : 0);
        QVERIFY(!ref().read(showAnimationProvider));
    }

    void missingConfigurationOrAnswerGivesFalse()
    {
        // With no answer the result is false at once, and the animation is never shown.
        QCOMPARE(*awaitOutcome(handOver(ref(), std::nullopt)).value, false);
        QVERIFY(!ref().read(showAnimationProvider));

        // With the configuration cleared, the result is false after the finishing pause and
        // nothing is submitted.
        DotEnv::instance().clear();
        auto run = start(handOver(ref(), pdf()));
        clock().advance(HomePageService::finishingPause);
        QCOMPARE(run.value(), false);
        QVERIFY(m_printing->submitted.isEmpty());
    }

    // The downloaded PDF lies in a file of the station's user alone, and whatever the job
    // became, nothing of it is left on disk after it.
    void theDownloadedFileIsPrivateAndGoneAfterTheJob_data()
    {
        QTest::addColumn<std::optional<QString>>("submitError");
        QTest::addColumn<PrintJobState>("jobEnd");
        QTest::addColumn<bool>("printed");
        QTest::newRow("printed") << std::optional<QString>() << PrintJobState::Completed << true;
        QTest::newRow("job aborted") << std::optional<QString>() << PrintJobState::Aborted << false;
        QTest::newRow("refused by the print system")
            << std::optional<QString>(QStringLiteral("cupsd is not running"))
            << PrintJobState::Completed << false;
    }
    void theDownloadedFileIsPrivateAndGoneAfterTheJob()
    {
        QFETCH(std::optional<QString>, submitError);
        QFETCH(PrintJobState, jobEnd);
        QFETCH(bool, printed);
        // Masking with these nine bits drops the ReadUser, WriteUser and ExeUser bits QFile also
        // reports, leaving the owner, group and other bits.
        constexpr QFile::Permissions everyone =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
            QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
            QFile::ExeOther;
        m_printing->submitError = submitError;
        m_printing->statusOf = [jobEnd](const PrintJob &, int) { return jobStatus(jobEnd); };
        std::optional<PdfAnswer> answer = pdf();
        const QString path = answer->body->path();
        // The folder holding the file must be open to its owner alone.
        QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() & everyone,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        auto run = start(handOver(ref(), std::move(answer)));
        // The test's moved-from optional is cleared, so the test keeps nothing of the answer while
        // the job runs.
        answer.reset();
        clock().advance(HomePageService::printTimeLimit + 2s);
        QVERIFY(run.finished());
        QCOMPARE(run.value(), printed);
        QCOMPARE(m_printing->submitted.size(), 1);
        QCOMPARE(m_printing->submitted.first().pdf, pdfBytes());
        // The print system must receive the file as readable and writable by its owner alone.
        QCOMPARE(m_printing->submittedFileModes.first() & everyone,
                 QFile::ReadOwner | QFile::WriteOwner);
        // The file is removed in every row, printed or not.
        QVERIFY(!QFileInfo::exists(path));
    }

    void overlappingPrintsKeepTheAnimationUntilTheLastEnds()
    {
        // Job 1 reports processing for its first six looks, then completed; job 2 completes at its
        // first look.
        m_printing->statusOf = [](const PrintJob &job, int look) {
            // The first job takes 3 s, the second completes at once.
            return job.id == 1 && look < 6 ? jobStatus(PrintJobState::Processing)
                                           : jobStatus(PrintJobState::Completed);
        };
        auto slow = start(handOver(ref(), pdf()));
        auto quick = start(handOver(ref(), pdf()));
        // After the finishing pause the quick job has ended, but the animation stays on while the
        // slow one runs.
        clock().advance(HomePageService::finishingPause);
        QVERIFY(quick.finished() && !slow.finished());
        QVERIFY(ref().read(showAnimationProvider));
        // Five more seconds cover the slow job's end, and only then does the animation go off.
        clock().advance(5s);
        QVERIFY(slow.finished());
        QVERIFY(!ref().read(showAnimationProvider));
    }

    void theMarkGoesToTheListedEntryWithThatId()
    {
        // Two entries share id B. Only the first, at index 1, is to be marked, and index 2 stays
        // as it was.
        const QList<Report> listed{report("A"), report("B"), report("B")};
        ref().set(reportListProvider, listed);
        markReportInList(ref(), report("B"), true);
        QList<Report> expected = listed;
        expected[1] = report("B").copyWith(true);
        QCOMPARE(ref().read(reportListProvider), expected);

        // Trimmed away or reset by a logout: nothing changes.
        markReportInList(ref(), report("Z"), false);
        QCOMPARE(ref().read(reportListProvider), expected);
    }
};

QTEST_GUILESS_MAIN(PipelinePrintingTest)
#include "pipeline_printing_test.moc"

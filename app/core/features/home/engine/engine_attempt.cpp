// One automatic attempt at a report whose turn it is: a job sent before a stop is asked about
// first; else the PDF is downloaded and handed to the printer, with each step written to the
// state file before it is taken; a job still printing or waiting its turn at the limit is followed
// to its end.
#include "core/features/home/data/print_system_repository.h"
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/operator_input.h"
#include "core/features/home/engine/pdf_hand_over.h"
#include "core/features/home/engine/print_activity.h"
#include "core/features/home/engine/print_engine.h"
#include "core/features/home/engine/print_verdict.h"
#include "core/features/home/engine/report_texts.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/cells/async_value.h"
#include "core/platform/clock/clock.h"
#include "core/platform/logging/logger.h"

#include <QDebug>
#include <QScopeGuard>

namespace {

PrintOutcome printedOutcome()
{
    PrintOutcome outcome;
    outcome.printed = true;
    return outcome;
}

QString statusText(const std::optional<PdfAnswer> &answer)
{
    return answer ? QString::number(answer->status) : QStringLiteral("null");
}

} // namespace

QCoro::Task<std::optional<PdfAnswer>> PrintEngine::downloadFor(const Report &report,
                                                               const PrintSettings &settings)
{
    return downloadPdf(m_ref, report.url().value_or(QString()),
                       {settings.top, settings.bottom, settings.left, settings.right,
                        scaleQueryText(settings.scalePercent),
                        reportTypeText(settings.reportTypeIndex)});
}

QCoro::Task<bool> PrintEngine::attempt(UnsettledReport entry, PrintSettings settings)
{
    const Report report = entry.report;
    const auto stillWanted = [this] { return !m_ended; };
    // Nothing is handed over on a promise the state file has not taken: a stop would lose the
    // report or print it twice.
    auto writing = m_ledger->allWritten(stillWanted);
    if (!co_await writing)
        co_return false;
    // Settled the moment the verdict is known, before the pause that follows a print; the mark
    // shows it once the print is over, as the operator's controls come back.
    bool concluded = false;
    bool followed = false;
    std::optional<PrintJob> submittedJob;
    const auto onVerdict = [&](const PrintOutcome &outcome) {
        concluded = true;
        if ((outcome.stillUnderWay || outcome.queued) && submittedJob) {
            // Its print goes on until the job ends: the print button rests meanwhile.
            followed = true;
            unawaited(followToItsEnd(entry, *submittedJob), "following a print job past the limit");
        } else {
            conclude(entry, outcome);
        }
    };
    const auto onSubmitted = [this, &submittedJob, &entry](const PrintJob &job) {
        submittedJob = job;
        entry.submittingTo.reset();
        if (const auto id = entry.report.id())
            m_ledger->recordJob(*id, job);
    };
    std::exception_ptr error;
    {
        PrintActivity::PrintUnderWay underWay(*m_ref.read(printActivityProvider));
        try {
            std::optional<PrintJob> earlierJob = entry.job;
            if (!earlierJob && entry.submittingTo) {
                auto finding = jobTakenBeforeTheStop(report, *entry.submittingTo);
                earlierJob = co_await finding;
            }
            // The print system has answered for the earlier hand-over. Had it failed to, the
            // retry would ask again, since it may hold a job of the report.
            entry.submittingTo.reset();
            if (earlierJob) {
                auto asking = jobOfEarlierRunCameOut(report, *earlierJob);
                const PrintOutcome earlier = co_await asking;
                if (earlier.printed) {
                    // One still printing at the limit is followed as this run's own would be.
                    submittedJob = earlierJob;
                    onVerdict(earlier);
                    markInList(report, true);
                    co_return followed;
                }
            }
            logger().info(QStringLiteral("Printing report ") + reportIdText(report));
            auto downloading = downloadFor(report, settings);
            const auto answer = co_await downloading;
            if (!answer || answer->status != 200)
                throw RequestFailedError(QStringLiteral("Request FAILED status code -> ") +
                                         statusText(answer));
            // Written before the hand-over: a stop before the answer leaves a trace.
            const QString printerUrl = m_ref.read(selectedPrinterUrlProvider);
            if (const auto id = report.id())
                m_ledger->recordSubmitting(*id, printerUrl);
            auto written = m_ledger->allWritten(stillWanted);
            if (!co_await written)
                co_return false;
            entry.submittingTo = printerUrl;
            // The answer's file is counted by its holders.
            auto printing =
                handOverPdf(m_ref, answer, {onSubmitted, onVerdict}, printJobNamesOf(report));
            const PrintOutcome outcome = co_await printing;
            if (!outcome.queued)
                markInList(report, outcome.printed);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) {
        markInList(report, false);
        const QString text = exceptionText(error);
        logger().error(QStringLiteral("Report ") + reportIdText(report) +
                       QStringLiteral(" not printed: ") + text);
        qWarning().noquote() << QString(QStringLiteral("print error! ") + text);
    }
    if (!concluded)
        onVerdict(PrintOutcome{});
    co_return followed;
}

QCoro::Task<void> PrintEngine::followToItsEnd(UnsettledReport entry, PrintJob job)
{
    auto self = shared_from_this();
    const QString id = reportIdText(entry.report);
    // Handed over by the attempt: the report's print ends with the follow-up.
    const auto printOver = qScopeGuard([this, bookId = entry.report.id().value_or(QString())] {
        m_book.closeAttempt(bookId);
        m_book.leaveLine(bookId);
        publish();
    });
    auto printing = m_ref.read(printSystemRepositoryProvider);
    // On the monotonic clock: a step of the wall clock neither ends the follow-up nor stretches it.
    const std::chrono::milliseconds giveUpAt = appClock().elapsed() + longestFollow;
    logger().info(QStringLiteral("Report %1: job %2 is still printing or waiting its turn at the "
                                 "limit; followed on")
                      .arg(id)
                      .arg(job.id));
    bool started = false;
    while (printing->available() && appClock().elapsed() < giveUpAt && !m_ended) {
        co_await appClock().sleep(followInterval);
        PrintJobStatus status;
        try {
            auto asking = printing->status(job);
            status = co_await asking;
        } catch (const std::exception &) {
            continue; // asked again at the next look
        }
        started = started || status.state != PrintJobState::Pending;
        if (status.state == PrintJobState::Completed) {
            logger().info(QStringLiteral("Report %1: job %2 completed").arg(id).arg(job.id));
            markInList(entry.report, true);
            conclude(entry, printedOutcome());
            co_return;
        }
        if (status.state == PrintJobState::Canceled || status.state == PrintJobState::Aborted) {
            logger().error(QStringLiteral("Report %1: job %2 ended without printing: %3")
                               .arg(id)
                               .arg(job.id)
                               .arg(describePrintJob(status)));
            markInList(entry.report, false);
            conclude(entry, PrintOutcome{});
            co_return;
        }
    }
    if (m_ended)
        co_return; // unsettled in the state file: the next sign-in asks about the job
    if (printing->available() && !started) {
        // It never left the queue: cancelled, nothing came out, and it goes to its next try.
        try {
            auto cancelling = printing->cancel(job);
            co_await cancelling;
            logger().error(QStringLiteral("Report %1: job %2 waited %3 hours in the queue without "
                                          "starting and was cancelled")
                               .arg(id)
                               .arg(job.id)
                               .arg(longestFollow.count()));
            markInList(entry.report, false);
            conclude(entry, PrintOutcome{});
            co_return;
        } catch (const std::exception &) {
            // It may still start: counted as printed below rather than risk a second copy.
        }
    }
    // Its end cannot be told: counted as printed, as at the limit, rather than risk a second copy.
    logger().error(QStringLiteral("Report %1: job %2 was followed for %3 hours without an end; "
                                  "it counts as printed")
                       .arg(id)
                       .arg(job.id)
                       .arg(longestFollow.count()));
    conclude(entry, printedOutcome());
}

QCoro::Task<std::optional<PrintJob>> PrintEngine::jobTakenBeforeTheStop(Report report,
                                                                        QString printerUrl)
{
    auto finding = m_ref.read(printSystemRepositoryProvider)
                       ->findJob(printerUrl, printJobNamesOf(report).document);
    const std::optional<PrintJob> job = co_await finding;
    if (!job) {
        logger().info(QStringLiteral("Report %1: the station stopped while handing it to the "
                                     "printer, and the print system has no job of it")
                          .arg(reportIdText(report)));
        co_return std::nullopt;
    }
    logger().info(QStringLiteral("Report %1: the station stopped while handing it to the printer; "
                                 "the print system took it as job %2")
                      .arg(reportIdText(report))
                      .arg(job->id));
    if (const auto id = report.id())
        m_ledger->recordJob(*id, *job);
    co_return job;
}

QCoro::Task<PrintOutcome> PrintEngine::jobOfEarlierRunCameOut(Report report, PrintJob job)
{
    logger().info(QStringLiteral("Report %1: asking the print system about job %2, sent before the "
                                 "last stop")
                      .arg(reportIdText(report))
                      .arg(job.id));
    DirectPrint print(m_ref.read(printSystemRepositoryProvider));
    PrintOutcome outcome;
    try {
        auto following = print.follow(job, printTimeLimit);
        outcome = co_await following;
    } catch (const CancelFailedError &error) {
        // Its fate cannot be told and it might still print: printing it again could print it
        // twice, so it counts as printed and its print button is left to the operator.
        logger().error(QStringLiteral("Report %1: job %2 cannot be followed or cancelled (%3); "
                                      "it is not printed again automatically")
                           .arg(reportIdText(report))
                           .arg(job.id)
                           .arg(QString::fromUtf8(error.what())));
        co_return printedOutcome();
    }
    logger().info(QStringLiteral("Report %1: job %2 %3: %4")
                      .arg(reportIdText(report))
                      .arg(job.id)
                      .arg(outcome.printed ? QStringLiteral("came out")
                                           : QStringLiteral("did not come out, printing again"))
                      .arg(outcome.description));
    outcome.queued = false;
    co_return outcome;
}

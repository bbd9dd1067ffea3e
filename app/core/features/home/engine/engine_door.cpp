// The engine's one way to paper, shared by the automatic tries and the operator's print: the PDF
// is downloaded, the mark is written to the state file, one check makes sure the engine lives and
// the mark is on disk, the PDF is handed to the printer, its job is recorded, and the verdict
// concludes the print or its job is followed on past the limit.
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

QCoro::Task<bool> PrintEngine::printThroughDoor(UnsettledReport entry, PrintSettings settings,
                                                PrintCause cause)
{
    const Report report = entry.report;
    const bool byOperator = cause == PrintCause::Operator;
    // Taken the moment the verdict is known, before the pause that follows a print; the mark
    // shows it once the print is over, as the operator's controls come back.
    std::optional<bool> followed;
    std::optional<PrintJob> submittedJob;
    const auto onVerdict = [&](const PrintOutcome &outcome) {
        followed = takeVerdict(entry, outcome, submittedJob, cause);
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
            logger().info(QStringLiteral("Printing report ") + reportIdText(report) +
                          (byOperator ? QStringLiteral(" again") : QString()));
            auto downloading = downloadFor(report, settings);
            const auto answer = co_await downloading;
            if (!answer || answer->status != 200)
                throw RequestFailedError((byOperator ? QStringLiteral("PDF request failed -> ")
                                                     : QStringLiteral("Request FAILED status "
                                                                      "code -> ")) +
                                         statusText(answer));
            // The mark: after a stop before the print system's answer, it is asked for a job of
            // the report before the report is printed again.
            const QString printerUrl = m_ref.read(selectedPrinterUrlProvider);
            if (const auto id = report.id())
                m_ledger->recordSubmitting(*id, printerUrl);
            auto checking = mayHandOver();
            if (!co_await checking)
                co_return false; // ended: what is unsettled stays so for the next sign-in
            entry.submittingTo = printerUrl;
            // The answer's file is counted by its holders.
            auto printing =
                handOverPdf(m_ref, answer, {onSubmitted, onVerdict}, printJobNamesOf(report));
            const PrintOutcome outcome = co_await printing;
            if (!outcome.queued)
                markInList(report, outcome.printed);
            if (byOperator)
                logger().info(QStringLiteral("Report ") + reportIdText(report) +
                              (outcome.printed ? QStringLiteral(" printed again")
                                               : QStringLiteral(" not printed again")));
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error)
        noteFailure(report, error, cause);
    if (!followed)
        onVerdict(PrintOutcome{});
    co_return *followed;
}

QCoro::Task<bool> PrintEngine::mayHandOver()
{
    if (m_ended)
        co_return false;
    // Nothing is handed over on a promise the state file has not taken: a stop would lose the
    // report or print it twice.
    auto writing = m_ledger->allWritten([this] { return !m_ended; });
    const bool written = co_await writing;
    co_return written && !m_ended;
}

bool PrintEngine::takeVerdict(const UnsettledReport &entry, const PrintOutcome &outcome,
                              const std::optional<PrintJob> &job, PrintCause cause)
{
    const QString id = entry.report.id().value_or(QString());
    if ((outcome.stillUnderWay || outcome.queued) && job &&
        m_book.apply(id, ReportEvent::FollowedPastLimit).effect == ReportEffect::Follow) {
        // Its print goes on until the job ends: the print button rests meanwhile.
        unawaited(followToItsEnd(entry, *job, cause), "following a print job past the limit");
        return true;
    }
    conclude(entry, outcome, cause);
    return false;
}

void PrintEngine::noteFailure(const Report &report, std::exception_ptr error, PrintCause cause)
{
    const QString text = exceptionText(error);
    if (cause == PrintCause::Operator) {
        // The mark stays as it was: the report's own print is still to come, or done.
        logger().error(QStringLiteral("Report ") + reportIdText(report) +
                       QStringLiteral(" not printed again: ") + text);
        qWarning().noquote() << QString(QStringLiteral("PDF error! ") + text);
        return;
    }
    markInList(report, false);
    logger().error(QStringLiteral("Report ") + reportIdText(report) +
                   QStringLiteral(" not printed: ") + text);
    qWarning().noquote() << QString(QStringLiteral("print error! ") + text);
}

QCoro::Task<void> PrintEngine::followToItsEnd(UnsettledReport entry, PrintJob job, PrintCause cause)
{
    // Started without waiting: nothing else holds the engine to its end.
    auto self = shared_from_this();
    const QString id = reportIdText(entry.report);
    // Handed over by the attempt: the report's print ends with the follow-up.
    const auto printOver = qScopeGuard([this, bookId = entry.report.id().value_or(QString())] {
        m_book.closeAttempt(bookId);
        scheduleDue(); // its next try, if any, waited for the print to be over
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
            conclude(entry, printedOutcome(), cause);
            co_return;
        }
        if (status.state == PrintJobState::Canceled || status.state == PrintJobState::Aborted) {
            logger().error(QStringLiteral("Report %1: job %2 ended without printing: %3")
                               .arg(id)
                               .arg(job.id)
                               .arg(describePrintJob(status)));
            markInList(entry.report, false);
            conclude(entry, PrintOutcome{}, cause);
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
            conclude(entry, PrintOutcome{}, cause);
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
    conclude(entry, printedOutcome(), cause);
}

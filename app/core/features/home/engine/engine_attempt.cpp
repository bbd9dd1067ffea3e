// One automatic attempt at a report whose turn it is: a job sent before a stop is asked about
// first; else the report goes through the engine's one door (engine_door.cpp).
#include "core/features/home/data/print_system_repository.h"
#include "core/features/home/engine/pdf_hand_over.h"
#include "core/features/home/engine/print_activity.h"
#include "core/features/home/engine/print_engine.h"
#include "core/features/home/engine/report_texts.h"
#include "core/platform/cells/async_value.h"
#include "core/platform/logging/logger.h"

QCoro::Task<bool> PrintEngine::attempt(UnsettledReport entry, PrintSettings settings)
{
    const Report report = entry.report;
    // Nothing is fetched for a promise the state file has not taken yet (the door checks again
    // right before the hand-over).
    auto writing = m_ledger->allWritten([this] { return !m_ended; });
    if (!co_await writing)
        co_return false;
    if (entry.job || entry.submittingTo) {
        std::exception_ptr error;
        {
            PrintActivity::PrintUnderWay underWay(*m_ref.read(printActivityProvider));
            try {
                std::optional<PrintJob> earlierJob = entry.job;
                if (!earlierJob) {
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
                        const bool followed =
                            takeVerdict(entry, earlier, earlierJob, PrintCause::Automatic);
                        markInList(report, true);
                        co_return followed;
                    }
                }
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (error) {
            noteFailure(report, error, PrintCause::Automatic);
            conclude(entry, PrintOutcome{}, PrintCause::Automatic);
            co_return false;
        }
    }
    auto printing = printThroughDoor(entry, settings, PrintCause::Automatic);
    co_return co_await printing;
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
        PrintOutcome counted;
        counted.printed = true;
        co_return counted;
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

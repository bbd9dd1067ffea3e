/*
 * Submits a print request and polls the job's status until it reaches a verdict or the deadline
 * passes. Any job that does not count as printed is cancelled. print computes one deadline that
 * covers both submission and follow-up, and follow starts the same follow-up for a job already
 * known. followUntil loops on the job's status with statusInterval pauses, and allows grace for
 * the last look once the deadline is reached. cancel waits at most grace and throws
 * CancelFailedError unless the cancellation returns.
 */
#include "core/features/home/engine/direct_print.h"

#include "core/features/home/engine/deadline_wait.h"
#include "core/features/home/engine/print_verdict.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/cells/async_value.h"

#include <QDebug>

#include <functional>

namespace {

// Wraps the plugin's cancel in a Task<bool> so awaitUntil can time it out; true means cancel
// returned, and a thrown exception becomes the result's error.
QCoro::Task<bool> cancelled(std::shared_ptr<PrintingPlugin> printing, PrintJob job)
{
    co_await printing->cancel(job);
    co_return true;
}

} // namespace

DirectPrint::DirectPrint(std::shared_ptr<PrintingPlugin> printing) : m_printing(std::move(printing))
{}

QCoro::Task<PrintOutcome> DirectPrint::print(PrintJobRequest request,
                                             std::chrono::milliseconds limit,
                                             std::function<void(const PrintJob &)> onSubmitted,
                                             bool leaveQueued)
{
    // A single deadline covers submission and follow-up: with a 60 s limit and a 10 s submission,
    // about 50 s remain for status polling.
    const std::chrono::milliseconds deadline = appClock().elapsed() + limit;
    auto printing = m_printing;
    // A job the print system accepts only after we stopped waiting must not print behind a
    // false mark.
    std::function<void(PrintJob)> cancelLate = [printing](PrintJob late) {
        unawaited(cancelled(printing, late), "cancelling a print job accepted too late");
    };
    auto submission = printing->submit(std::move(request));
    auto submitted =
        co_await awaitUntil<PrintJob>(std::move(submission), deadline, std::move(cancelLate));
    // Submission errors are rethrown rather than turned into an outcome, so callers meet
    // print-system failures as exceptions.
    if (submitted.error)
        std::rethrow_exception(submitted.error);
    if (submitted.timedOut())
        co_return PrintOutcome{
            false, QStringLiteral("the print system took no job within the limit"), false};
    const PrintJob job = *submitted.value;
    if (onSubmitted)
        onSubmitted(job);
    co_return co_await followUntil(job, deadline, leaveQueued);
}

QCoro::Task<PrintOutcome> DirectPrint::follow(PrintJob job, std::chrono::milliseconds limit)
{
    co_return co_await followUntil(job, appClock().elapsed() + limit, false);
}

QCoro::Task<PrintOutcome> DirectPrint::followUntil(PrintJob job, std::chrono::milliseconds deadline,
                                                   bool leaveQueued)
{
    auto printing = m_printing;
    QString lastProblem;
    while (true) {
        const std::chrono::milliseconds now = appClock().elapsed();
        const bool limitReached = now >= deadline;
        // Once the deadline has passed, the status query gets grace (5 s) beyond now instead of
        // the deadline already gone, so the last look still has time to be answered.
        auto polled = co_await awaitUntil<PrintJobStatus>(printing->status(job),
                                                          limitReached ? now + grace : deadline);
        if (polled.value) {
            PrintVerdict verdict = judgePrintJob(*polled.value, limitReached);
            if (verdict == PrintVerdict::Queued) {
                if (leaveQueued)
                    co_return PrintOutcome{false, describePrintJob(*polled.value), false, true};
                // Without leaveQueued, a queued job at the limit counts as not printed, so it is
                // cancelled below.
                verdict = PrintVerdict::NotPrinted;
            }
            if (verdict != PrintVerdict::Undecided) {
                const QString description = describePrintJob(*polled.value);
                const bool printed = verdict == PrintVerdict::Printed;
                // A job already in a final state is not cancelled, and a printed job that has not
                // finished is reported as still under way.
                const bool finished = polled.value->state == PrintJobState::Canceled ||
                                      polled.value->state == PrintJobState::Aborted ||
                                      polled.value->state == PrintJobState::Completed;
                if (!printed && !finished)
                    co_await cancel(job, description);
                co_return PrintOutcome{printed, description, printed && !finished, false};
            }
        } else {
            // A failed or unanswered poll before the deadline is only remembered, and the loop
            // polls again after the pause.
            lastProblem = polled.error ? exceptionText(polled.error)
                                       : QStringLiteral("the print system did not answer");
            if (limitReached) {
                co_await cancel(job, lastProblem);
                co_return PrintOutcome{
                    false, QStringLiteral("job state unknown at the limit: ") + lastProblem, false};
            }
        }
        const std::chrono::milliseconds left = deadline - appClock().elapsed();
        // When time is already up, the loop skips the sleep and polls at once, now with
        // limitReached set.
        if (left <= std::chrono::milliseconds(0))
            continue; // one last look at the limit
        co_await appClock().sleep(std::min(statusInterval, left));
    }
}

QCoro::Task<void> DirectPrint::cancel(PrintJob job, QString why)
{
    auto result =
        co_await awaitUntil<bool>(cancelled(m_printing, job), appClock().elapsed() + grace);
    // A missing value covers both a timeout and a thrown cancel; either way the job may still
    // print.
    if (!result.value)
        throw CancelFailedError(
            QString(QStringLiteral("could not cancel print job ") + QString::number(job.id) +
                    QStringLiteral(" (") + why + QStringLiteral("): ") +
                    (result.error ? exceptionText(result.error) : QStringLiteral("no answer")))
                .toStdString());
}

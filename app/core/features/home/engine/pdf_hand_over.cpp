/*
 * Turns a fetched report into a print. downloadPdf builds the address and fetches the PDF, turning
 * any failure into no answer. handOverPdf takes that answer, counts the print animation, runs
 * submit, and folds every exception into the outcome it returns and passes to onVerdict. submit
 * checks the printing switch and the chosen printer, sends the file through DirectPrint with the
 * saved orientation, logs the print system's answer and asks the printer monitor to read the
 * printer again.
 */
#include "core/features/home/engine/pdf_hand_over.h"

#include "core/features/home/data/print_system_repository.h"
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/operator_input.h"
#include "core/features/home/engine/print_activity.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/cells/async_value.h"
#include "core/platform/clock/clock.h"
#include "core/platform/config/station_config.h"
#include "core/platform/logging/logger.h"

namespace {

Logger logOf(Ref &ref)
{
    return Logger(ref.read(logProvider));
}

// An unset DO_PRINTING throws; inside submit that throw reaches handOverPdf's catch and becomes a
// not-printed outcome.
bool printingSwitchedOn()
{
    const std::optional<bool> on = printingSwitch();
    if (!on)
        throw std::runtime_error("DO_PRINTING is not configured");
    return *on;
}

QCoro::Task<PrintOutcome> submit(Ref ref, PdfAnswer answer, HandOverHooks hooks,
                                 PrintJobNames names)
{
    const QString printerUrl = ref.read(selectedPrinterUrlProvider);
    // Switched off, the report counts as printed without any job, so it is settled rather than
    // tried again.
    if (!printingSwitchedOn()) {
        logOf(ref).info(QStringLiteral("Printing is switched off: no job sent"));
        PrintOutcome switchedOff;
        switchedOff.printed = true;
        switchedOff.description = QStringLiteral("printing is switched off");
        co_return switchedOff;
    }
    if (printerUrl.isEmpty())
        throw std::runtime_error("No printer is chosen");
    if (!answer.body)
        throw std::runtime_error("The answer holds no PDF");
    PrintJobRequest request;
    request.printerUrl = printerUrl;
    request.pdfPath = answer.body->path();
    // An empty job name leaves the request's own default.
    if (!names.job.isEmpty())
        request.jobName = names.job;
    request.documentName = names.document;
    request.orientation = pageOrientationFor(ref.read(savedReportTypeIndexProvider));
    DirectPrint print(ref.read(printSystemRepositoryProvider));
    // Jobs are left queued only when the caller follows them through onSubmitted.
    const bool leaveQueued = bool(hooks.onSubmitted);
    const PrintOutcome outcome =
        co_await print.print(std::move(request), printTimeLimit, hooks.onSubmitted, leaveQueued);
    logOf(ref).info(QStringLiteral("The print system answered: ") + outcome.description);
    if (outcome.queued)
        logOf(ref).info(QStringLiteral("Waiting its turn on ") + printerUrl +
                        QStringLiteral(", followed on: ") + outcome.description);
    else if (!outcome.printed)
        logOf(ref).error(QStringLiteral("Not printed on ") + printerUrl + QStringLiteral(": ") +
                         outcome.description);
    // What the job found (paper out, the queue stopped) shows at once.
    unawaited(ref.read(printerMonitorProvider)->refresh(),
              "reading the printer's state after a job");
    co_return outcome;
}

} // namespace

std::optional<bool> printingSwitch()
{
    return StationConfig::current().doPrinting;
}

QCoro::Task<std::optional<PdfAnswer>> downloadPdf(Ref ref, QString url,
                                                  PdfPrintParameters parameters)
{
    // An invalid address from pdfAddress and a failing getPdf both land in the catch and yield no
    // answer.
    try {
        logOf(ref).info(QStringLiteral("Getting the PDF of ") + url);
        const QString address = pdfAddress(url, parameters);
        co_return co_await ref.read(homePageRepositoryProvider)->getPdf(address);
    } catch (const std::exception &error) {
        logOf(ref).error(QStringLiteral("Getting the PDF of ") + url + QStringLiteral(" failed: ") +
                         QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<PrintOutcome> handOverPdf(Ref ref, std::optional<PdfAnswer> answer, HandOverHooks hooks,
                                      PrintJobNames names)
{
    // No PDF: the verdict is the default outcome, given without counting the animation or pausing.
    if (!answer) {
        if (hooks.onVerdict)
            hooks.onVerdict(PrintOutcome{});
        co_return PrintOutcome{};
    }
    const QString printerUrl = ref.read(selectedPrinterUrlProvider);
    logOf(ref).info(QStringLiteral("Printing a PDF of %1 bytes on %2")
                        .arg(answer->body ? answer->body->size() : 0)
                        .arg(printerUrl));
    auto activity = ref.read(printActivityProvider);
    activity->countAnimation(+1);
    PrintOutcome outcome;
    std::exception_ptr error;
    try {
        auto submitting = submit(ref, *answer, hooks, names);
        outcome = co_await submitting;
    } catch (const CancelFailedError &) {
        error = std::current_exception();
        outcome.mayStillPrint = true;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        outcome.description = exceptionText(error);
        logOf(ref).error(QStringLiteral("Printing on ") + printerUrl + QStringLiteral(" failed: ") +
                         outcome.description);
        // The exception's text replaces the description, and printed is forced false.
        outcome.printed = false;
    }
    // The verdict goes out before finishingPause, so the caller does not wait out the pause; the
    // animation count raised at the start drops only after it.
    if (hooks.onVerdict)
        hooks.onVerdict(outcome);
    co_await appClock().sleep(finishingPause);
    activity->countAnimation(-1);
    co_return outcome;
}

#pragma once

#include "core/platform/plugins/printing_plugin.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

// A job that should not print could not be cancelled: it may still come out, so printing the
// report again could print it twice.
class CancelFailedError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What one attempt at a report came to, from the download to the end of its job's follow-up.
struct PrintOutcome
{
    bool printed = false;
    // What the print system last said (job state, printer message), for the log.
    QString description;
    // Counted as printed at the limit while the printer still works on it: it is followed on.
    bool stillUnderWay = false;
    // Still waiting behind other jobs at the limit, on a printer with no fault: not cancelled,
    // followed on by the caller; neither printed nor failed yet.
    bool queued = false;
    // A job that should not print could not be cancelled: it may still come out, so printing the
    // report again could print it twice.
    bool mayStillPrint = false;
};

// Hands the PDF to the print system and follows the job until it is decided or `limit` has
// passed since the call. A job that does not count as printed is cancelled, so that nothing
// comes out after a false mark. Print-system failures are thrown.
class DirectPrint final
{
public:
    static constexpr std::chrono::milliseconds statusInterval{500};
    // How long the last look at the job and a cancellation may take after the limit.
    static constexpr std::chrono::seconds grace{5};

    explicit DirectPrint(std::shared_ptr<PrintingPlugin> printing);

    // `onSubmitted` learns the job as soon as the print system took it, before it is followed.
    // With `leaveQueued`, a job still waiting its turn at the limit is left in the queue
    // (outcome `queued`) instead of cancelled.
    QCoro::Task<PrintOutcome> print(PrintJobRequest request, std::chrono::milliseconds limit,
                                    std::function<void(const PrintJob &)> onSubmitted = {},
                                    bool leaveQueued = false);

    // Follows a job submitted earlier (by a run before a stop) the same way.
    QCoro::Task<PrintOutcome> follow(PrintJob job, std::chrono::milliseconds limit);

private:
    QCoro::Task<PrintOutcome> followUntil(PrintJob job, std::chrono::milliseconds deadline,
                                          bool leaveQueued);
    QCoro::Task<void> cancel(PrintJob job, QString why);

    std::shared_ptr<PrintingPlugin> m_printing;
};

#pragma once

#include "platform/plugins/printing_plugin.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

struct PrintOutcome
{
    bool printed = false;
    // What the print system last said (job state, printer message), for the log.
    QString description;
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

    QCoro::Task<PrintOutcome> print(PrintJobRequest request, std::chrono::milliseconds limit);

private:
    QCoro::Task<void> cancel(PrintJob job, QString why);

    std::shared_ptr<PrintingPlugin> m_printing;
};

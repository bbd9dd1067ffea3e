#include "counting_printing.h"

CountingPrinting::CountingPrinting(QString printerUrl) : m_printerUrl(std::move(printerUrl)) {}

QCoro::Task<QList<PrinterInfo>> CountingPrinting::listPrinters()
{
    co_return QList<PrinterInfo>{PrinterInfo{m_printerUrl, QStringLiteral("Counting")}};
}

QCoro::Task<PrintJob> CountingPrinting::submit(PrintJobRequest request)
{
    ++m_jobs;
    if (onSubmit)
        onSubmit(request);
    co_return PrintJob{request.printerUrl, int(m_jobs)};
}

QCoro::Task<PrintJobStatus> CountingPrinting::status(PrintJob)
{
    PrintJobStatus status;
    status.state = PrintJobState::Completed;
    status.printerStateReasons = QStringLiteral("none");
    co_return status;
}

QCoro::Task<void> CountingPrinting::cancel(PrintJob)
{
    co_return;
}

QCoro::Task<PrinterStatus> CountingPrinting::printerStatus(QString)
{
    PrinterStatus status;
    status.name = QStringLiteral("Counting");
    status.stateReasons = QStringLiteral("none");
    co_return status;
}

QCoro::Task<std::optional<PrintJob>> CountingPrinting::findJob(QString, QString)
{
    co_return std::nullopt;
}

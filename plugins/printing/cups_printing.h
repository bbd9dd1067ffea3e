#pragma once

#include "core/platform/plugins/printing_plugin.h"

#include <QThreadPool>

// Printing through CUPS. libcups blocks, so each call runs on a worker of the plug-in's own pool
// (a stuck print system never starves the rest of the process) and resumes the caller on its
// own thread. Failures arrive as PrintSystemError with the print system's reason.
class CupsPrinting final : public PrintingPlugin
{
public:
    CupsPrinting();

    QCoro::Task<QList<PrinterInfo>> listPrinters() override;
    QCoro::Task<PrintJob> submit(PrintJobRequest request) override;
    QCoro::Task<PrintJobStatus> status(PrintJob job) override;
    QCoro::Task<void> cancel(PrintJob job) override;
    QCoro::Task<PrinterStatus> printerStatus(QString printerUrl) override;
    QCoro::Task<std::optional<PrintJob>> findJob(QString printerUrl, QString documentName) override;

private:
    template <class Work> auto onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work>>;

    QThreadPool m_workers;
};

#pragma once

#include "core/platform/plugins/printing_plugin.h"

#include <functional>

// A print system that completes every job at once and keeps nothing of it but a count: long runs
// measure the station's own memory, not a growing list of documents.
class CountingPrinting final : public PrintingPlugin
{
public:
    explicit CountingPrinting(QString printerUrl);

    QCoro::Task<QList<PrinterInfo>> listPrinters() override;
    QCoro::Task<PrintJob> submit(PrintJobRequest request) override;
    QCoro::Task<PrintJobStatus> status(PrintJob job) override;
    QCoro::Task<void> cancel(PrintJob job) override;
    QCoro::Task<PrinterStatus> printerStatus(QString printerUrl) override;
    // Keeps no jobs: a stop never falls between a submission and its answer here.
    QCoro::Task<std::optional<PrintJob>> findJob(QString printerUrl, QString documentName) override;

    qint64 jobs() const { return m_jobs; }
    // Called with each submitted document before the job is answered.
    std::function<void(const PrintJobRequest &)> onSubmit;

private:
    QString m_printerUrl;
    qint64 m_jobs = 0;
};

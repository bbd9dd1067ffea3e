#pragma once

#include "core/platform/cells/cells.h"
#include "core/platform/plugins/printing_plugin.h"

#include <memory>

// The print system as the home screen reaches it: each call goes to the printing plug-in
// registered at that moment, and fails with MissingPluginError when none is.
class PrintSystemRepository final : public PrintingPlugin
{
public:
    // Whether a printing plug-in is registered.
    bool available() const;

    QCoro::Task<QList<PrinterInfo>> listPrinters() override;
    QCoro::Task<PrintJob> submit(PrintJobRequest request) override;
    QCoro::Task<PrintJobStatus> status(PrintJob job) override;
    QCoro::Task<void> cancel(PrintJob job) override;
    QCoro::Task<PrinterStatus> printerStatus(QString printerUrl) override;
    QCoro::Task<std::optional<PrintJob>> findJob(QString printerUrl, QString documentName) override;

private:
    static std::shared_ptr<PrintingPlugin> printing();
};

extern const ObjectCell<PrintSystemRepository> printSystemRepositoryProvider;

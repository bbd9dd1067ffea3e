/*
 * Reaches the print system through whichever printing plug-in the registry holds at the moment of
 * each call. printing() looks the plug-in up and throws MissingPluginError when none is
 * registered. Every forwarding coroutine keeps the shared pointer it got in its own frame while it
 * awaits. available() answers the same question without throwing.
 */
#include "core/features/home/data/print_system_repository.h"

#include "core/platform/plugins/plugin_registry.h"

// Each call holds the plug-in until its answer, whatever the registry does meanwhile.

std::shared_ptr<PrintingPlugin> PrintSystemRepository::printing()
{
    // Looked up anew on every call, so the next call sees a plug-in registered or removed since
    // the last one.
    auto plugin = PluginRegistry::instance().find<PrintingPlugin>();
    if (!plugin)
        throw MissingPluginError("PrintingPlugin");
    return plugin;
}

bool PrintSystemRepository::available() const
{
    return PluginRegistry::instance().find<PrintingPlugin>() != nullptr;
}

QCoro::Task<QList<PrinterInfo>> PrintSystemRepository::listPrinters()
{
    const auto plugin = printing();
    co_return co_await plugin->listPrinters();
}

QCoro::Task<PrintJob> PrintSystemRepository::submit(PrintJobRequest request)
{
    const auto plugin = printing();
    auto submitting = plugin->submit(std::move(request));
    co_return co_await submitting;
}

QCoro::Task<PrintJobStatus> PrintSystemRepository::status(PrintJob job)
{
    const auto plugin = printing();
    co_return co_await plugin->status(job);
}

QCoro::Task<void> PrintSystemRepository::cancel(PrintJob job)
{
    const auto plugin = printing();
    co_await plugin->cancel(job);
}

QCoro::Task<PrinterStatus> PrintSystemRepository::printerStatus(QString printerUrl)
{
    const auto plugin = printing();
    co_return co_await plugin->printerStatus(printerUrl);
}

QCoro::Task<std::optional<PrintJob>> PrintSystemRepository::findJob(QString printerUrl,
                                                                    QString documentName)
{
    const auto plugin = printing();
    auto finding = plugin->findJob(printerUrl, documentName);
    co_return co_await finding;
}

// The factory takes nothing from the Ref: the repository needs no other cell, since all it reaches
// is the registry.
const ObjectCell<PrintSystemRepository> printSystemRepositoryProvider{
    [](Ref &) { return std::make_shared<PrintSystemRepository>(); }};

#pragma once

// Blocking calls into libcups, one connection of their own each: any worker thread may make them,
// never the UI thread. Failures throw PrintSystemError with the print system's own reason.

#include "core/platform/plugins/printing_plugin.h"

#include <stdexcept>

class PrintSystemError final : public std::runtime_error
{
public:
    explicit PrintSystemError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

namespace cups_client {

// The queues of the scheduler named by CUPS_SERVER (or the system's default one).
QList<PrinterInfo> listPrinters();
// Creates the job, sends the document from memory and returns the job's id.
int submit(const PrintJobRequest &request);
PrintJobStatus status(const PrintJob &job);
void cancel(const PrintJob &job);
// The id of this user's newest job on the destination whose document carries the name; 0 when
// there is none.
int findJob(const QString &printerUrl, const QString &documentName);
// The queue's state, and for an idle queue what its device answers when asked directly.
PrinterStatus printerStatus(const QString &printerUrl);

} // namespace cups_client

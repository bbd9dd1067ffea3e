#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

struct PrinterInfo
{
    QString url;  // the queue's "printer-uri-supported"
    QString name; // the queue's name
};

enum class PageOrientation { Portrait, Landscape };

struct PrintJobRequest
{
    QString printerUrl;
    // The document: a file, read in chunks while it is sent, so that memory does not grow with
    // the PDF; when no file is named, the bytes of `pdf`.
    QString pdfPath;
    QByteArray pdf;
    QString jobName = QStringLiteral("Document");
    // Kept by the print system with the job ("document-name"), so that the job can be found again
    // by it after a stop that came before its id was written down; the job name when empty.
    QString documentName;
    QString media = QStringLiteral("iso_a4_210x297mm");
    PageOrientation orientation = PageOrientation::Portrait;
};

struct PrintJob
{
    QString printerUrl;
    int id = 0;
};

enum class PrintJobState { Pending, Held, Processing, Stopped, Canceled, Aborted, Completed };

struct PrintJobStatus
{
    PrintJobState state = PrintJobState::Pending;
    // The destination's own view: stopped/paused/unreachable printers and their message.
    bool printerAccepting = true;
    bool printerStopped = false;
    QString printerStateMessage;
    QString printerStateReasons;
    QString jobStateReasons; // e.g. "job-printing", "printer-stopped"; comma-separated
};

enum class PrinterQueueState { Idle, Processing, Stopped };

// A destination as the print system sees it right now.
struct PrinterStatus
{
    QString name; // the queue's name
    PrinterQueueState queueState = PrinterQueueState::Idle;
    bool accepting = true;
    QString stateReasons; // "printer-state-reasons", comma-separated ("none" when all is well)
    QString stateMessage;
    // Whether the device behind the queue answered when asked directly; absent when it was not
    // asked (a queue that is busy with it, or a device that cannot be asked). A queue reports a
    // switched-off device only once it has a job for it.
    std::optional<bool> deviceAnswers;
};

// The print system. Submitting hands the PDF over as it is (no dialog, no scaling);
// the caller decides how long to wait for the job and whether to cancel it.
class PrintingPlugin
{
public:
    virtual ~PrintingPlugin() = default;

    virtual QCoro::Task<QList<PrinterInfo>> listPrinters() = 0;
    virtual QCoro::Task<PrintJob> submit(PrintJobRequest request) = 0;
    virtual QCoro::Task<PrintJobStatus> status(PrintJob job) = 0;
    virtual QCoro::Task<void> cancel(PrintJob job) = 0;
    // The destination's state; failures (the print system cannot be reached) are thrown.
    virtual QCoro::Task<PrinterStatus> printerStatus(QString printerUrl) = 0;
    // This user's newest job on the destination, in any state, whose document was submitted
    // under `documentName`; none when the print system has no such job (any more).
    virtual QCoro::Task<std::optional<PrintJob>> findJob(QString printerUrl,
                                                         QString documentName) = 0;
};

#pragma once

#include "core/platform/plugins/printing_plugin.h"

#include <QFileDevice>
#include <QMap>
#include <QObject>

#include <functional>
#include <optional>

// A queue in the given state, for FakePrinting::printer.
PrinterStatus queueStatus(PrinterQueueState state, QString reasons = QStringLiteral("none"),
                          QString message = {}, bool accepting = true);

// A print system for the rules of printing: it keeps what it is sent, answers job states from a
// script, and can refuse or hold submissions the way a stuck print system would.
class FakePrinting final : public QObject, public PrintingPlugin
{
    Q_OBJECT
public:
    QCoro::Task<QList<PrinterInfo>> listPrinters() override;
    QCoro::Task<PrintJob> submit(PrintJobRequest request) override;
    QCoro::Task<PrintJobStatus> status(PrintJob job) override;
    QCoro::Task<void> cancel(PrintJob job) override;
    QCoro::Task<PrinterStatus> printerStatus(QString printerUrl) override;
    QCoro::Task<std::optional<PrintJob>> findJob(QString printerUrl, QString documentName) override;

    // A job taken from a station that stopped before it heard the answer (not in `submitted`).
    void acceptWithoutAnswer(const PrintJobRequest &request);
    // Lets every held submission go on.
    void releaseSubmissions();

    QList<PrinterInfo> printers;
    int listings = 0;
    QList<PrintJobRequest> submitted;
    // The permissions of each submitted document's file, as it was at submission.
    QList<QFileDevice::Permissions> submittedFileModes;
    QList<int> cancelled;
    // The state of a job at its n-th look (0-based); completed when unset.
    std::function<PrintJobStatus(const PrintJob &job, int look)> statusOf;
    std::optional<QString> submitError; // thrown by submit
    std::optional<QString> statusError; // thrown by status
    bool holdSubmissions = false;       // submit waits for releaseSubmissions()
    // What printerStatus answers (an idle, accepting queue unless set), and how often it was asked.
    PrinterStatus printer = queueStatus(PrinterQueueState::Idle);
    std::optional<QString> printerError; // thrown by printerStatus
    int printerLooks = 0;
    int findings = 0;        // calls of findJob
    int failingFindings = 0; // the next calls of findJob that fail, as an unreachable one would

signals:
    void submissionsReleased();

private:
    QHash<int, int> m_looks;
    QMap<int, QString> m_documentNames; // of the jobs taken, by id
    int m_nextJobId = 0;
};

PrintJobStatus jobStatus(PrintJobState state, QString printerStateReasons = QStringLiteral("none"),
                         QString printerStateMessage = {});

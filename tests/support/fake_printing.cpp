/*
 * Stands in for a print system. submit reads the document file into bytes and records the request,
 * may wait for releaseSubmissions or throw, then numbers the job and remembers its document name.
 * findJob searches those names, including jobs from acceptWithoutAnswer. status counts looks per
 * job and answers Canceled, statusOf's script or Completed.
 */
#include "fake_printing.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

QCoro::Task<QList<PrinterInfo>> FakePrinting::listPrinters()
{
    ++listings;
    co_return QList<PrinterInfo>(printers); // a copy: QCoro moves from a returned lvalue
}

QCoro::Task<PrintJob> FakePrinting::submit(PrintJobRequest request)
{
    // The document is kept as bytes, read while its file is there, as a print system would.
    if (!request.pdfPath.isEmpty()) {
        QFile file(request.pdfPath);
        // A file that cannot be opened leaves pdf empty; the request is still recorded.
        request.pdf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        submittedFileModes.append(QFileInfo(request.pdfPath).permissions());
    }
    // Recorded before any hold or error, so tests also see held or refused submissions.
    submitted.append(request);
    if (holdSubmissions)
        co_await qCoro(this, &FakePrinting::submissionsReleased);
    // Throwing here uses up no job id.
    if (submitError)
        throw std::runtime_error(submitError->toStdString());
    // Ids start at 1 and are shared with acceptWithoutAnswer.
    const PrintJob job{request.printerUrl, ++m_nextJobId};
    m_documentNames.insert(job.id, request.documentName);
    co_return job;
}

QCoro::Task<std::optional<PrintJob>> FakePrinting::findJob(QString printerUrl, QString documentName)
{
    ++findings;
    // Each failing call uses up one count before any search: with 2, two calls throw and the third
    // searches.
    if (failingFindings > 0) {
        --failingFindings;
        throw std::runtime_error("the print system cannot be reached");
    }
    std::optional<PrintJob> newest;
    // Among jobs with that document name the highest id wins: ids 2 and 5 give 5.
    for (auto job = m_documentNames.cbegin(); job != m_documentNames.cend(); ++job)
        if (job.value() == documentName && (!newest || job.key() > newest->id))
            newest = PrintJob{printerUrl, job.key()};
    co_return newest;
}

void FakePrinting::acceptWithoutAnswer(const PrintJobRequest &request)
{
    m_documentNames.insert(++m_nextJobId, request.documentName);
}

QCoro::Task<PrintJobStatus> FakePrinting::status(PrintJob job)
{
    if (statusError)
        throw std::runtime_error(statusError->toStdString());
    // Counted even for cancelled jobs; the first look is 0.
    const int look = m_looks[job.id]++;
    if (cancelled.contains(job.id))
        co_return jobStatus(PrintJobState::Canceled);
    co_return statusOf ? statusOf(job, look) : jobStatus(PrintJobState::Completed);
}

QCoro::Task<void> FakePrinting::cancel(PrintJob job)
{
    cancelled.append(job.id);
    co_return;
}

QCoro::Task<PrinterStatus> FakePrinting::printerStatus(QString)
{
    ++printerLooks;
    if (printerError)
        throw std::runtime_error(printerError->toStdString());
    co_return PrinterStatus(printer);
}

void FakePrinting::releaseSubmissions()
{
    // Cleared before the emit, so later submissions do not wait.
    holdSubmissions = false;
    emit submissionsReleased();
}

PrintJobStatus jobStatus(PrintJobState state, QString printerStateReasons,
                         QString printerStateMessage)
{
    PrintJobStatus status;
    status.state = state;
    status.printerStateReasons = std::move(printerStateReasons);
    status.printerStateMessage = std::move(printerStateMessage);
    return status;
}

PrinterStatus queueStatus(PrinterQueueState state, QString reasons, QString message, bool accepting)
{
    PrinterStatus status;
    status.name = QStringLiteral("TestPrinter");
    status.queueState = state;
    status.accepting = accepting;
    status.stateReasons = std::move(reasons);
    status.stateMessage = std::move(message);
    return status;
}

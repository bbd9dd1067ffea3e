/*
 * Decides what a followed print job's status means: printed, not printed, undecided, or queued at
 * the limit. It also describes that status for logs. The printer's state reasons are read through
 * the same PrinterState rule used elsewhere, so once the limit is reached, a printer that cannot
 * print turns an unfinished job into not printed.
 */
#include "core/features/home/engine/print_verdict.h"

#include "core/features/home/domain/printer_state.h"

#include <QStringList>

namespace {

// Splits a comma-separated reason list, dropping empty pieces and trimming spaces: "none,
// printer-stopped" gives "none" and "printer-stopped".
QStringList reasonListOf(const QString &text)
{
    QStringList reasons;
    for (const QString &reason : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        reasons.append(reason.trimmed());
    return reasons;
}

QString stateName(PrintJobState state)
{
    switch (state) {
    case PrintJobState::Pending:
        return QStringLiteral("pending");
    case PrintJobState::Held:
        return QStringLiteral("held");
    case PrintJobState::Processing:
        return QStringLiteral("processing");
    case PrintJobState::Stopped:
        return QStringLiteral("stopped");
    case PrintJobState::Canceled:
        return QStringLiteral("canceled");
    case PrintJobState::Aborted:
        return QStringLiteral("aborted");
    case PrintJobState::Completed:
        return QStringLiteral("completed");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("unknown");
}

} // namespace

bool printerReportsError(const QString &printerStateReasons, const QString &printerStateMessage)
{
    // Read as the app bar and the hold read them: a printer that holds reports back is one on
    // which a job still under way at the limit does not count as printed.
    PrinterStatus printer;
    printer.stateReasons = printerStateReasons;
    printer.stateMessage = printerStateMessage;
    return !printerStateOf(printer).canPrint();
}

PrintVerdict judgePrintJob(const PrintJobStatus &status, bool limitReached)
{
    switch (status.state) {
    case PrintJobState::Completed:
        return PrintVerdict::Printed;
    case PrintJobState::Canceled:
    case PrintJobState::Aborted:
    case PrintJobState::Stopped:
        return PrintVerdict::NotPrinted;
    default:
        break;
    }
    const bool notStarted =
        status.state == PrintJobState::Pending || status.state == PrintJobState::Held;
    // Whether or not the limit is reached, any of these settles the job as not printed at once: a
    // stopped printer, a printer refusing jobs while this job has not started, or a
    // "printer-stopped" job reason.
    if (status.printerStopped || (!status.printerAccepting && notStarted) ||
        reasonListOf(status.jobStateReasons).contains(QStringLiteral("printer-stopped")))
        return PrintVerdict::NotPrinted;
    if (!limitReached)
        return PrintVerdict::Undecided;
    // From here the limit is reached. A processing job counts as printed unless the printer
    // reports a fault. A pending job is queued only when there is no fault, and a held job is
    // never queued.
    const bool fault = printerReportsError(status.printerStateReasons, status.printerStateMessage);
    if (status.state == PrintJobState::Processing)
        return fault ? PrintVerdict::NotPrinted : PrintVerdict::Printed;
    return status.state == PrintJobState::Pending && !fault ? PrintVerdict::Queued
                                                            : PrintVerdict::NotPrinted;
}

QString describePrintJob(const PrintJobStatus &status)
{
    QString text = QStringLiteral("job ") + stateName(status.state);
    if (!status.jobStateReasons.isEmpty())
        text += QStringLiteral(" (") + status.jobStateReasons + QStringLiteral(")");
    text += QStringLiteral("; printer ");
    text += status.printerStopped ? QStringLiteral("stopped") : QStringLiteral("not stopped");
    if (!status.printerAccepting)
        text += QStringLiteral(", not accepting jobs");
    if (!status.printerStateReasons.isEmpty())
        text += QStringLiteral(", reasons: ") + status.printerStateReasons;
    text += QStringLiteral(", message: \"") + status.printerStateMessage + QStringLiteral("\"");
    return text;
}

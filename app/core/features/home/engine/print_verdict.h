#pragma once

#include "core/platform/plugins/printing_plugin.h"

#include <QString>

// Whether a print job counts as printed. The mark must tell the truth: a false mark means
// nothing will come out later (the job is then cancelled), so a reprint is safe.
enum class PrintVerdict
{
    Printed,
    NotPrinted,
    Undecided,
    // Waiting its turn behind other jobs on a printer that reports no fault: followed on.
    Queued
};

// Completed is printed; aborted, cancelled or stopped jobs and stopped, paused or unreachable
// printers are not, nor a job not yet started on a printer that refuses new jobs (one already
// started goes on). At the time limit a job still being processed by a printer that reports no
// error counts as printed; one still pending behind other jobs with no fault is queued.
PrintVerdict judgePrintJob(const PrintJobStatus &status, bool limitReached);

// Whether the printer's reasons and message tell of a fault that stops output, by the same
// reading that holds reports back while the printer cannot print (PrinterState::canPrint).
bool printerReportsError(const QString &printerStateReasons, const QString &printerStateMessage);

// One line for the log: the job's state, the printer's message and reasons.
QString describePrintJob(const PrintJobStatus &status);

#pragma once

#include "platform/plugins/printing_plugin.h"

#include <QString>

// Whether a print job counts as printed. The mark must tell the truth: a false mark means
// nothing will come out later (the job is then cancelled), so a reprint is safe.
enum class PrintVerdict
{
    Printed,
    NotPrinted,
    Undecided
};

// Completed is printed; aborted, cancelled or stopped jobs and stopped, paused, refusing or
// unreachable printers are not. At the time limit a job still being processed by a printer that
// reports no error counts as printed; one that never got to the printer does not.
PrintVerdict judgePrintJob(const PrintJobStatus &status, bool limitReached);

// Whether the printer's state tells of a fault that stops output: an error reason, or a message
// that it cannot be reached (the print system reports an unreachable network printer with the
// reason "none" and only says so in its message).
bool printerReportsError(const QString &printerStateReasons, const QString &printerStateMessage);

// One line for the log: the job's state, the printer's message and reasons.
QString describePrintJob(const PrintJobStatus &status);

#pragma once

#include "core/platform/plugins/printing_plugin.h"

#include <QString>

// What the chosen printer can do right now, as the operator sees it in the app bar.
enum class PrinterCondition
{
    Unknown, // not read yet, or no printer chosen
    Ready,
    Printing,
    LowToner, // a warning: it still prints
    Paused,
    NotAccepting,
    Offline,
    OutOfPaper,
    Jammed,
    DoorOpen,
    Fault,      // another reason that stops output
    Unavailable // the print system itself does not answer
};

// How the condition is shown: the colour of its dot.
enum class PrinterSeverity
{
    Unknown,
    Fine,
    Busy,
    Warning,
    Problem
};

struct PrinterState
{
    PrinterCondition condition = PrinterCondition::Unknown;
    QString printerName;
    // The print system's own words, for the tooltip and the log.
    QString message;
    // "printer-state-reasons" as reported, comma-separated.
    QString reasons;

    // New jobs are held while this is false; unknown and warning states never hold.
    bool canPrint() const;
    PrinterSeverity severity() const;
    // The translation key of the short text ("printer_state.ready", ...).
    QString textKey() const;
    // The condition in the log's words ("out of paper").
    QString logName() const;

    bool operator==(const PrinterState &) const = default;
};

// The station's reading of a queue's state, its reasons and whether its device answers.
PrinterState printerStateOf(const PrinterStatus &status);

// Whether a printer's message says that it cannot be reached: the print system reports an
// unreachable network printer with the reason "none" and says so only in its message.
bool messageSaysUnreachable(const QString &printerStateMessage);

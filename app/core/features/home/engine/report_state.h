#pragma once

#include <QString>

#include <optional>

// Where a report stands in the engine, from the moment it is seen in an answer to the moment it
// is done. Every change of a report's state goes through transition(), so this table is the
// whole life of a report.
enum class ReportState
{
    // Listed, but not taken on by this engine: known before, or without a promise to print.
    Seen,
    // Taken on and written to the state file; waiting out the operator's delay.
    WaitingDelay,
    // Its turn came while the printer could not print: waiting, in order, for it to print again.
    Held,
    // An automatic attempt is under way: download, hand-over, and its job up to the limit.
    Printing,
    // Its job still printed or waited its turn at the limit and is followed to its end; the
    // reports behind it no longer wait for it.
    Following,
    // The operator's print is under way; the book remembers the state it came from.
    OperatorPrinting,
    // Nothing came out; its next automatic try is written and waits for its time.
    WaitingRetry,
    // Done: printed, given up after its tries, or printed by the operator.
    Settled,
};

enum class ReportEvent
{
    // A fetch took it on, or a start found it taken on and not tried yet.
    TakenOn,
    // A start found it unsettled after a failed try.
    Resumed,
    // Its delay or the time of its next try has come, and its turn.
    Due,
    // Its turn came, or the turn of a report before it in its batch, while the printer cannot
    // print.
    PrinterCannotPrint,
    // The printer prints again and the reports held before it went out.
    PrinterReady,
    // The print system completed its job, or printing is switched off.
    Printed,
    // Nothing came out (a failed download or hand-over, a job that ended without printing, too
    // long a wait for the printer) and tries are left.
    NotPrinted,
    // Nothing came out and it was the last try.
    LastTryFailed,
    // Its job could not be cancelled and may still come out: left to the operator.
    MayStillPrint,
    // Its job still prints or waits its turn at the limit.
    FollowedPastLimit,
    // The operator pressed its print button.
    ManualPrint,
    // The operator's print came out.
    ManualPrinted,
    // Nothing of the operator's print came out.
    ManualPrintFailed,
};

// What the engine does on a transition, besides moving the state.
enum class ReportEffect
{
    None,
    // The event does not apply in this state: nothing changes (a second print is not started).
    Refuse,
    // Written as settled.
    Settle,
    // Its next try is written with its time.
    ScheduleRetry,
    // Written as settled, with an error record: its print button prints it.
    GiveUp,
    // Its job is followed to its end, which settles it or leads to its next try.
    Follow,
    // Back to the state it was in before the operator's print, its automatic print still to
    // come (the book keeps that state).
    Restore,
};

struct ReportTransition
{
    ReportState next;
    ReportEffect effect;
};

// The one table of a report's life. An event that does not apply keeps the state, with the effect
// Refuse.
ReportTransition transition(ReportState state, ReportEvent event);

QString stateName(ReportState state);
QString eventName(ReportEvent event);

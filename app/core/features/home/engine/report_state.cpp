/*
 * Maps a report's current state and an event to its next state and the effect the engine must
 * carry out. It is one pure function that keeps no state, and any pair it does not list keeps the
 * state with Refuse. The operator's print is decided first, for every state, before the per-state
 * switch. stateName and eventName give readable texts for each state and event.
 */
#include "core/features/home/engine/report_state.h"

ReportTransition transition(ReportState state, ReportEvent event)
{
    using S = ReportState;
    using E = ReportEvent;
    using X = ReportEffect;
    // This is the default answer: the state is unchanged and the effect is Refuse, so the caller
    // changes nothing.
    const ReportTransition refused{state, X::Refuse};
    // The operator's print of a report that is not being printed or waiting its turn: whatever
    // was pending for it waits for this print's outcome.
    if (event == E::ManualPrint) {
        // Held, Printing, Following and OperatorPrinting refuse a manual print, so a report
        // already going out or waiting in line is not printed twice.
        switch (state) {
        case S::Seen:
        case S::WaitingDelay:
        case S::WaitingRetry:
        case S::Settled:
            return {S::OperatorPrinting, X::None};
        default:
            return refused; // it goes out once, in its turn
        }
    }
    switch (state) {
    case S::Seen:
        if (event == E::TakenOn)
            return {S::WaitingDelay, X::None};
        if (event == E::Resumed)
            return {S::WaitingRetry, X::None};
        return refused;
    case S::WaitingDelay:
    case S::WaitingRetry:
        // Both waiting states move to Printing on Due, so a first print and a retry follow the
        // same path from here.
        if (event == E::Due)
            return {S::Printing, X::None};
        if (event == E::PrinterCannotPrint)
            return {S::Held, X::None}; // reports behind a held one wait with it, in order
        return refused;
    case S::Held:
        if (event == E::PrinterReady)
            return {S::Printing, X::None};
        // A held report can also end without printing, for example after too long a wait for the
        // printer; it then goes to a retry or is given up.
        if (event == E::NotPrinted)
            return {S::WaitingRetry, X::ScheduleRetry};
        if (event == E::LastTryFailed)
            return {S::Settled, X::GiveUp};
        return refused;
    case S::Printing:
        if (event == E::MayStillPrint)
            return {S::Settled, X::GiveUp};
        if (event == E::FollowedPastLimit)
            return {S::Following, X::Follow};
        // Printing falls through, so Printed, NotPrinted and LastTryFailed end a direct attempt
        // just as they end a followed one. Only Printing accepts MayStillPrint and
        // FollowedPastLimit; Following refuses them.
        [[fallthrough]];
    case S::Following:
        if (event == E::Printed)
            return {S::Settled, X::Settle};
        if (event == E::NotPrinted)
            return {S::WaitingRetry, X::ScheduleRetry};
        if (event == E::LastTryFailed)
            return {S::Settled, X::GiveUp};
        return refused;
    case S::OperatorPrinting:
        switch (event) {
        case E::ManualPrinted:
            return {S::Settled, X::Settle};
        case E::ManualPrintFailed:
            // The state stays OperatorPrinting here; ReportBook::apply swaps in the saved state
            // when it sees Restore.
            return {S::OperatorPrinting, X::Restore};
        case E::MayStillPrint:
            return {S::Settled, X::GiveUp};
        case E::FollowedPastLimit:
            return {S::OperatorPrinting, X::Follow}; // the operator's print takes no turn
        default:
            return refused;
        }
    case S::Settled:
        return refused; // a batch or a try that reaches it prints nothing more
    }
    // This is reached only for a value outside the enumeration, and it answers as refused.
    return refused;
}

QString stateName(ReportState state)
{
    switch (state) {
    case ReportState::Seen:
        return QStringLiteral("seen");
    case ReportState::WaitingDelay:
        return QStringLiteral("waiting out the delay");
    case ReportState::Held:
        return QStringLiteral("held for the printer");
    case ReportState::Printing:
        return QStringLiteral("printing");
    case ReportState::Following:
        return QStringLiteral("following its job");
    case ReportState::OperatorPrinting:
        return QStringLiteral("printed by the operator");
    case ReportState::WaitingRetry:
        return QStringLiteral("waiting for its next try");
    case ReportState::Settled:
        return QStringLiteral("settled");
    }
    // A value outside the enumeration gives an empty string.
    return {};
}

QString eventName(ReportEvent event)
{
    switch (event) {
    case ReportEvent::TakenOn:
        return QStringLiteral("taken on");
    case ReportEvent::Resumed:
        return QStringLiteral("resumed");
    case ReportEvent::Due:
        return QStringLiteral("due");
    case ReportEvent::PrinterCannotPrint:
        return QStringLiteral("printer cannot print");
    case ReportEvent::PrinterReady:
        return QStringLiteral("printer ready");
    case ReportEvent::Printed:
        return QStringLiteral("printed");
    case ReportEvent::NotPrinted:
        return QStringLiteral("not printed");
    case ReportEvent::LastTryFailed:
        return QStringLiteral("last try failed");
    case ReportEvent::MayStillPrint:
        return QStringLiteral("may still print");
    case ReportEvent::FollowedPastLimit:
        return QStringLiteral("followed past the limit");
    case ReportEvent::ManualPrint:
        return QStringLiteral("manual print");
    case ReportEvent::ManualPrinted:
        return QStringLiteral("manual print came out");
    case ReportEvent::ManualPrintFailed:
        return QStringLiteral("manual print failed");
    }
    // A value outside the enumeration gives an empty string.
    return {};
}

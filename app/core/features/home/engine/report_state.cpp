#include "core/features/home/engine/report_state.h"

ReportTransition transition(ReportState state, ReportEvent event)
{
    using S = ReportState;
    using E = ReportEvent;
    using X = ReportEffect;
    const ReportTransition refused{state, X::Refuse};
    // The operator's print of a report that is not being printed or waiting its turn: whatever
    // was pending for it is replaced by this print.
    if (event == E::ManualPrint) {
        if (state == S::Printing || state == S::Held)
            return refused; // it goes out once, in its turn
        return {S::Printing, X::OperatorPrint};
    }
    switch (state) {
    case S::Seen:
        if (event == E::TakenOn)
            return {S::WaitingDelay, X::Keep};
        return refused;
    case S::WaitingDelay:
    case S::WaitingRetry:
        if (event == E::Due)
            return {S::Printing, X::Attempt};
        if (event == E::PrinterCannotPrint)
            return {S::Held, X::Hold}; // reports behind a held one wait with it, in order
        return refused;
    case S::Held:
        if (event == E::PrinterReady)
            return {S::Printing, X::Attempt};
        if (event == E::NotPrinted)
            return {S::WaitingRetry, X::ScheduleRetry};
        if (event == E::LastTryFailed)
            return {S::Settled, X::GiveUp};
        return refused;
    case S::Printing:
        switch (event) {
        case E::PrinterCannotPrint:
            return {S::Held, X::Hold};
        case E::Printed:
            return {S::Settled, X::Settle};
        case E::NotPrinted:
            return {S::WaitingRetry, X::ScheduleRetry};
        case E::LastTryFailed:
            return {S::Settled, X::GiveUp};
        case E::MayStillPrint:
            return {S::Settled, X::GiveUp};
        case E::ManualPrintEnded:
            return {S::Settled, X::Settle};
        default:
            return refused;
        }
    case S::Settled:
        return refused; // a batch or a try that reaches it prints nothing more
    }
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
    case ReportState::WaitingRetry:
        return QStringLiteral("waiting for its next try");
    case ReportState::Settled:
        return QStringLiteral("settled");
    }
    return {};
}

QString eventName(ReportEvent event)
{
    switch (event) {
    case ReportEvent::TakenOn:
        return QStringLiteral("taken on");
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
    case ReportEvent::ManualPrint:
        return QStringLiteral("manual print");
    case ReportEvent::ManualPrintEnded:
        return QStringLiteral("manual print ended");
    }
    return {};
}

#pragma once

#include "core/features/home/data/print_ledger.h"
#include "core/features/home/engine/report_state.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

// The engine's one memory of the reports it works on: each one's state, the promise the state
// file keeps of it, and when it is due. It is a cache of the state file's queue: an id it does
// not hold is settled when the state file says so, and only seen otherwise. Every change of state
// goes through the transition table (report_state.h).
class ReportBook final
{
public:
    struct Entry
    {
        UnsettledReport unsettled;
        ReportState state = ReportState::Seen;
        // When it is due, on the clock's elapsed time (a step of the wall clock neither holds it
        // back nor brings it forward); its wall time in `unsettled.dueAt` is what the state file
        // keeps and the screen shows.
        std::chrono::milliseconds dueElapsed{0};
        // Printed when due by the engine's timer (resumed and retried reports); a fetch's own
        // batch is printed by the fetch as it admits it.
        bool onTimer = false;
        // The print under way is the operator's, and the state it came from.
        bool byOperator = false;
        ReportState beforeOperator = ReportState::Seen;
        // Since when it waits for the printer (on the clock's elapsed time).
        std::optional<std::chrono::milliseconds> heldSince;
        // An attempt is open: from its start to the end of its print (after the pause that
        // follows the verdict, or the end of its job's follow-up). No second print starts.
        bool attemptOpen = false;
    };

    explicit ReportBook(std::shared_ptr<PrintLedger> ledger);

    ReportState state(const QString &id) const;
    const Entry *find(const QString &id) const;
    // A report taken on (or found unsettled at a start): waiting out its delay, or its next try
    // when it failed before.
    void enter(const UnsettledReport &unsettled, bool onTimer);
    // Applies the event to the report's state; the transition tells the caller what to do. An
    // entry that reaches Settled leaves the book (the state file remembers it) once its print is
    // over; one whose operator's print failed is back in the state it came from.
    ReportTransition apply(const QString &id, ReportEvent event);
    // The operator's print of a report the book may not hold yet; its attempt is open.
    ReportTransition applyOperatorPrint(const Report &report);
    // A batch met the report while the operator prints it: should that print fail, the timer
    // prints it when due.
    void leaveToTimer(const QString &id);
    // An attempt opens at its start and closes when its print is over; a report settled meanwhile
    // leaves the book then.
    void openAttempt(const QString &id);
    void closeAttempt(const QString &id);
    // Its next try, due at `dueAt`, printed by the timer.
    void scheduleRetry(const QString &id, const UnsettledReport &unsettled);

    // The entries on the timer whose time has come and that wait for it, oldest first. One whose
    // print is not over yet is not due before it is (closeAttempt).
    QList<UnsettledReport> takeDue(std::chrono::milliseconds now);
    std::optional<std::chrono::milliseconds> nextDue() const;

    // The order in which held reports go out; the first keeps its place until its print is over.
    bool isFirstInLine(const QString &id) const;
    void leaveLine(const QString &id);
    std::optional<std::chrono::milliseconds> heldSince(const QString &id) const;

    // What the screen shows of the book.
    QSet<QString> printingIds() const;
    QSet<QString> heldIds() const;
    QMap<QString, QDateTime> pendingRetries() const;

private:
    void forget(const QString &id);

    std::shared_ptr<PrintLedger> m_ledger;
    QHash<QString, Entry> m_entries;
    // Ids in the order they were taken on: due reports go out in it.
    QStringList m_order;
    QStringList m_line;
};

/*
 * Holds the reports the engine is working on, as entries keyed by id. m_order keeps the order they
 * were taken on, and m_line keeps the order of held reports. Each change of state is first
 * computed by transition() and then applied here, together with flags that say whether the timer
 * or the operator drives the report and whether an attempt is open. An id with no entry falls back
 * to the ledger, which decides between Settled and Seen. Entries leave through forget(): when they
 * settle with no attempt open, or when closeAttempt() finds them Settled or Seen.
 */
#include "core/features/home/engine/report_book.h"

#include "core/platform/clock/clock.h"

ReportBook::ReportBook(std::shared_ptr<PrintLedger> ledger) : m_ledger(std::move(ledger)) {}

ReportState ReportBook::state(const QString &id) const
{
    if (const auto entry = m_entries.constFind(id); entry != m_entries.cend())
        return entry->state;
    return m_ledger->isSettled(id) ? ReportState::Settled : ReportState::Seen;
}

const ReportBook::Entry *ReportBook::find(const QString &id) const
{
    const auto entry = m_entries.constFind(id);
    return entry == m_entries.cend() ? nullptr : &*entry;
}

// Converts a wall-clock due time to the elapsed clock by adding the remaining wall time, clamped
// at zero, to the current elapsed time. For example, a due time 90 s away at elapsed 1000 s gives
// 1090 s, and a due time already past gives the current elapsed time, so the report is due at
// once.
static std::chrono::milliseconds elapsedAt(const QDateTime &dueAt)
{
    const qint64 wait = std::max<qint64>(0, appClock().now().msecsTo(dueAt));
    return appClock().elapsed() + std::chrono::milliseconds(wait);
}

void ReportBook::enter(const UnsettledReport &unsettled, bool onTimer)
{
    // A report without an id maps to an empty string and is never entered.
    const QString id = unsettled.report.id().value_or(QString());
    // A settled report is done: the state file remembers it, and a batch that holds it again
    // prints nothing.
    if (id.isEmpty() || m_entries.contains(id) || m_ledger->isSettled(id))
        return;
    // A report that failed before resumes into WaitingRetry, and a new one goes to WaitingDelay,
    // through the same table as every other change.
    const ReportEvent event =
        unsettled.failedTries > 0 ? ReportEvent::Resumed : ReportEvent::TakenOn;
    Entry entry;
    entry.unsettled = unsettled;
    entry.state = transition(ReportState::Seen, event).next;
    entry.dueElapsed = elapsedAt(unsettled.dueAt);
    entry.onTimer = onTimer;
    m_entries.insert(id, entry);
    // Appending keeps m_order in entry order, which takeDue follows.
    m_order.append(id);
}

ReportTransition ReportBook::apply(const QString &id, ReportEvent event)
{
    // The table is consulted even for ids with no entry, so the caller still learns the outcome;
    // only entries the book holds are changed.
    const ReportTransition step = transition(state(id), event);
    const auto entry = m_entries.find(id);
    if (step.effect == ReportEffect::Refuse || entry == m_entries.end())
        return step;
    // Restore returns a failed operator print to the state saved by applyOperatorPrint. The
    // entry's due time, onTimer flag and open attempt stay as they were.
    if (step.effect == ReportEffect::Restore) {
        entry->state = entry->beforeOperator;
        entry->byOperator = false;
        return step;
    }
    entry->state = step.next;
    if (step.next == ReportState::Printing || step.next == ReportState::Held)
        entry->onTimer = false; // its turn came by another door: the timer leaves it
    // A settled report with an open attempt stays in the book until closeAttempt(), so no second
    // print can start before its print is over.
    if (step.next == ReportState::Settled && !entry->attemptOpen) {
        forget(id);
        return step;
    }
    // A held report joins the line once and keeps the time it was first held.
    if (step.next == ReportState::Held) {
        if (!entry->heldSince)
            entry->heldSince = appClock().elapsed();
        if (!m_line.contains(id))
            m_line.append(id);
    }
    if (step.next == ReportState::Following)
        leaveLine(id); // the printer prints: the reports behind it need not wait for its job
    return step;
}

ReportTransition ReportBook::applyOperatorPrint(const Report &report)
{
    const QString id = report.id().value_or(QString());
    const Entry *open = find(id);
    if (open && open->attemptOpen)
        return {open->state, ReportEffect::Refuse}; // its print is not over yet
    // This state is read before any change so that a failed print can restore it. For an id the
    // book does not hold, it is Settled or Seen as the ledger says.
    const ReportState before = state(id);
    const ReportTransition step = transition(before, ReportEvent::ManualPrint);
    // An empty id still gets the table's answer, but nothing is recorded for it.
    if (step.effect == ReportEffect::Refuse || id.isEmpty())
        return step;
    auto entry = m_entries.find(id);
    // A report the book does not hold, such as a settled one printed again, gets a fresh entry
    // with only its report filled in.
    if (entry == m_entries.end()) {
        entry = m_entries.insert(id, Entry{});
        entry->unsettled.report = report;
        m_order.append(id);
    }
    // A pending try waits for this print's outcome: the timer does not take it meanwhile.
    entry->beforeOperator = before;
    entry->state = step.next;
    entry->byOperator = true;
    entry->attemptOpen = true;
    return step;
}

void ReportBook::leaveToTimer(const QString &id)
{
    if (const auto entry = m_entries.find(id); entry != m_entries.end())
        entry->onTimer = true;
}

void ReportBook::openAttempt(const QString &id)
{
    if (const auto entry = m_entries.find(id); entry != m_entries.end())
        entry->attemptOpen = true;
}

void ReportBook::closeAttempt(const QString &id)
{
    const auto entry = m_entries.find(id);
    if (entry == m_entries.end())
        return;
    // Clearing the open attempt lets a report waiting on the timer become due again. A report that
    // ended Settled or Seen is dropped, because the ledger alone answers for it now.
    entry->attemptOpen = false;
    // Done, or back to what only the state file knows of it.
    if (entry->state == ReportState::Settled || entry->state == ReportState::Seen)
        forget(id);
}

void ReportBook::forget(const QString &id)
{
    m_entries.remove(id);
    m_order.removeAll(id);
    m_line.removeAll(id);
}

void ReportBook::scheduleRetry(const QString &id, const UnsettledReport &unsettled)
{
    const auto entry = m_entries.find(id);
    if (entry == m_entries.end())
        return;
    // The due time is recomputed on the elapsed clock, and heldSince is cleared so that a later
    // hold is timed from its own start.
    entry->unsettled = unsettled;
    entry->dueElapsed = elapsedAt(unsettled.dueAt);
    entry->onTimer = true;
    entry->byOperator = false;
    entry->heldSince.reset();
}

QList<UnsettledReport> ReportBook::takeDue(std::chrono::milliseconds now)
{
    QList<UnsettledReport> due;
    // Walking m_order rather than the hash hands out due reports oldest first. Clearing onTimer
    // hands each report out once, until it is put back on the timer.
    for (const QString &id : std::as_const(m_order)) {
        Entry &entry = m_entries[id];
        const bool waiting =
            entry.state == ReportState::WaitingDelay || entry.state == ReportState::WaitingRetry;
        // An open attempt holds a report back even after its time has passed, so a try never
        // overlaps its own print.
        if (entry.onTimer && waiting && !entry.attemptOpen && entry.dueElapsed <= now) {
            entry.onTimer = false;
            due.append(entry.unsettled);
        }
    }
    return due;
}

std::optional<std::chrono::milliseconds> ReportBook::nextDue() const
{
    std::optional<std::chrono::milliseconds> earliest;
    // Uses the same conditions as takeDue, so the result is when takeDue would first hand
    // something out. It is nullopt when nothing waits on the timer.
    for (const Entry &entry : m_entries) {
        const bool waiting =
            entry.state == ReportState::WaitingDelay || entry.state == ReportState::WaitingRetry;
        if (entry.onTimer && waiting && !entry.attemptOpen &&
            (!earliest || entry.dueElapsed < *earliest))
            earliest = entry.dueElapsed;
    }
    return earliest;
}

bool ReportBook::isFirstInLine(const QString &id) const
{
    // An empty line lets any report go; otherwise only the first held report may go.
    return m_line.isEmpty() || m_line.first() == id;
}

void ReportBook::leaveLine(const QString &id)
{
    m_line.removeAll(id);
    if (const auto entry = m_entries.find(id); entry != m_entries.end())
        entry->heldSince.reset();
}

std::optional<std::chrono::milliseconds> ReportBook::heldSince(const QString &id) const
{
    const Entry *entry = find(id);
    return entry ? entry->heldSince : std::nullopt;
}

QSet<QString> ReportBook::printingIds() const
{
    QSet<QString> ids;
    // A held report counts as printing, as does any report whose attempt is open.
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry)
        if (entry->attemptOpen || entry->state == ReportState::Held)
            ids.insert(entry.key());
    return ids;
}

QSet<QString> ReportBook::heldIds() const
{
    QSet<QString> ids;
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry)
        if (entry->state == ReportState::Held)
            ids.insert(entry.key());
    return ids;
}

QMap<QString, QDateTime> ReportBook::pendingRetries() const
{
    // A try shows as pending, with its time, from its scheduling until its print is over.
    QMap<QString, QDateTime> retries;
    // Entries under an operator's print are left out; byOperator stays set until Restore or
    // scheduleRetry clears it.
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry)
        if (entry->unsettled.failedTries > 0 && !entry->byOperator)
            retries.insert(entry.key(), entry->unsettled.dueAt);
    return retries;
}

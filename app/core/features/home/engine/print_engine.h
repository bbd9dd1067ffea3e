#pragma once

#include "core/features/home/data/homepage_repository.h"
#include "core/features/home/data/print_ledger.h"
#include "core/features/home/domain/print_settings.h"
#include "core/features/home/domain/report_model.h"
#include "core/features/home/engine/direct_print.h"
#include "core/features/home/engine/report_book.h"
#include "core/platform/cells/ref.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>

#include <chrono>
#include <memory>
#include <optional>

class ClockTimer;
class Logger;

// The print engine of one signed-in account: it fetches, takes reports on, waits out the delay,
// holds them while the printer cannot print, prints them, follows their jobs, tries again what
// did not come out, and keeps each promise in the state file before it acts on it. The
// application makes one when the sign-in is made or found at a start and ends it with the sign-in
// (HomePageService owns it); an ended engine admits and prints nothing more and moves no fetch
// window (it still records as printed a report whose job already came out), and the next sign-in
// gets a new one.
//
// Where the rules are decided:
// - when a report counts as printed: pdf_hand_over.cpp (the hand-over and its verdict, with
//   DirectPrint and print_verdict.cpp), engine_door.cpp (a job followed past the limit) and
//   engine_attempt.cpp (one sent before a stop);
// - the one way to paper, for automatic tries and the operator's print: engine_door.cpp;
// - when a report is tried again, given up or left to the operator: engine_settlement.cpp, with
//   the transition table in report_state.cpp;
// - what a start does with the reports a previous run did not settle: begin() in print_engine.cpp;
// - what a lost sign-in or a logout does: end() in print_engine.cpp;
// - how a printer that cannot print holds reports: engine_hold.cpp (the printer's state read by
//   PrinterState::canPrint, the one reader of its reasons).
//
// Its owner keeps it alive while a public coroutine runs (HomePageService holds it to their end);
// what it starts by itself, its timer's prints and its follow-ups, holds it alike.
class PrintEngine final : public std::enable_shared_from_this<PrintEngine>
{
public:
    static constexpr std::chrono::seconds holdLookInterval{1};
    // Often enough that the mark turns as the job ends.
    static constexpr std::chrono::seconds followInterval{1};
    static constexpr std::chrono::hours longestFollow{2};
    // The automatic tries after nothing came out, counted from the failed attempt.
    static const QList<std::chrono::minutes> retryDelays;

    explicit PrintEngine(Ref ref);
    ~PrintEngine();
    PrintEngine(const PrintEngine &) = delete;
    PrintEngine &operator=(const PrintEngine &) = delete;

    // Once: the signed-in company and the reports its accounts took on before and did not settle
    // (printed when due). False when nobody is signed in or the engine ended meanwhile; later
    // calls wait for the first.
    QCoro::Task<bool> begin();
    // The sign-in ended: its ticks, waits, downloads and follow-ups stop. An operator's logout
    // forgets the company's watermark and unsettled reports; a lost sign-in keeps them for the
    // next sign-in of any account of the same company.
    QCoro::Task<void> end(bool forgetPending);
    bool hasEnded() const { return m_ended; }

    // Asks for the services completed since the last answered fetch (or 90 s back), keeps the
    // new reports in the state file, waits the operator's delay, lists them and returns those
    // admitted. Throws only SignInLost.
    QCoro::Task<QList<Report>> fetch();
    // One poll: the fetch, then each report it admitted in turn, through the same door as
    // resumed and retried reports. The admitted reports, once each has had its turn.
    QCoro::Task<QList<Report>> poll();
    // Each report of an admitted batch in turn (poll's second half).
    QCoro::Task<void> printBatch(QList<Report> reports);
    // The operator's print of one listed report, counted under way before its first wait when
    // taken: its pending try waits for it, and is made when due should it fail; a print of a
    // report being printed or waiting its turn is refused.
    QCoro::Task<void> printByOperator(Report report);
    // The company's promise starts (the settings are saved, or a sign-in with saved settings
    // starts polling): its watermark, when it has none yet, is where the first poll would ask
    // from, on the server's clock.
    QCoro::Task<void> startPromise();

    // The configuration's limits (CATCH_UP_HOURS, PRINTER_WAIT_MINUTES).
    static std::chrono::hours catchUpLimit();
    static std::chrono::minutes printerWaitLimit();

private:
    // print_engine.cpp
    void takeOn(const QList<Report> &answer, const QSet<QString> &known,
                const std::optional<QDateTime> &watermark, const QDateTime &dueAt);
    // The company's watermark (fetch_window.h has the rule that moves it).
    std::optional<QDateTime> watermark();
    // Logs and reports a span beyond the catch-up limit that is not fetched.
    void tellMissed(const std::pair<QDateTime, QDateTime> &missed);
    Logger logger();

    // engine_batches.cpp: the one door, the timer of due reports, what the screen shows.
    QCoro::Task<void> printEntries(QList<UnsettledReport> entries);
    QCoro::Task<PrintSettings> readPrintSettings();
    void scheduleDue();
    QCoro::Task<void> printDue();
    // The timer's print of what is due, holding the engine until it ends.
    static QCoro::Task<void> printDueOf(std::shared_ptr<PrintEngine> engine);
    void showDueInList(const QList<UnsettledReport> &due);
    void publish();

    // Who asked for a print: its outcome is an event of the table for each.
    enum class PrintCause
    {
        Automatic,
        Operator
    };

    // engine_attempt.cpp: one automatic attempt at a report whose turn it is. Whether its job is
    // followed on past the limit (its print is over later).
    QCoro::Task<bool> attempt(UnsettledReport entry, PrintSettings settings);
    QCoro::Task<std::optional<PrintJob>> jobTakenBeforeTheStop(Report report, QString printerUrl);
    QCoro::Task<PrintOutcome> jobOfEarlierRunCameOut(Report report, PrintJob job);

    // engine_door.cpp: the one way to paper, for automatic tries and the operator's print alike:
    // download, the mark in the state file, the check that the engine lives and the mark is on
    // disk, the hand-over, the job recorded, and the verdict or its follow-up. Whether its job is
    // followed on past the limit.
    QCoro::Task<bool> printThroughDoor(UnsettledReport entry, PrintSettings settings,
                                       PrintCause cause);
    QCoro::Task<std::optional<PdfAnswer>> downloadFor(const Report &report,
                                                      const PrintSettings &settings);
    QCoro::Task<bool> mayHandOver();
    // Concludes the print, or follows its job on when it still prints or waits its turn at the
    // limit. Whether it is followed.
    bool takeVerdict(const UnsettledReport &entry, const PrintOutcome &outcome,
                     const std::optional<PrintJob> &job, PrintCause cause);
    QCoro::Task<void> followToItsEnd(UnsettledReport entry, PrintJob job, PrintCause cause);
    void noteFailure(const Report &report, std::exception_ptr error, PrintCause cause);

    // engine_hold.cpp
    enum class Turn
    {
        Go,
        WaitedTooLong,
        Ended
    };
    // The report's turn: at once when the printer can print and nothing waits before it; else it
    // and the rest of its batch wait, in order.
    QCoro::Task<Turn> takeTurn(QStringList ids);

    // engine_settlement.cpp
    void conclude(const UnsettledReport &entry, const PrintOutcome &outcome, PrintCause cause);
    void settle(const QString &id, bool printed);
    // Settled as not printed, with an error record: the operator's print button is left.
    void giveUp(const Report &report, const QString &text);
    void markInList(const Report &report, bool printed);

    Ref m_ref;
    std::shared_ptr<PrintLedger> m_ledger;
    ReportBook m_book;
    // The signed-in company, whose promises this engine keeps.
    QString m_company;
    bool m_begun = false;
    bool m_ended = false;
    QFuture<void> m_ready;
    std::shared_ptr<ClockTimer> m_dueTimer;
    // The start of the last span told as not fetched.
    std::optional<QDateTime> m_toldMissedFrom;
};

// Marks the listed report as printed or not.
void markReportInList(Ref ref, const Report &report, bool printed);

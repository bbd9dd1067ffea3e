// The whole life of a report as one table: every state against every event, with the state it
// leads to and what the engine does. Rows not listed are refused: the state stays and nothing is
// done. The operator's print is then played in the book from every state, with both outcomes.
#include "core/features/home/data/print_ledger.h"
#include "core/features/home/engine/report_book.h"
#include "core/features/home/engine/report_state.h"

#include "await_outcome.h"
#include "station_fixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <utility>

Q_DECLARE_METATYPE(ReportState)
Q_DECLARE_METATYPE(ReportEvent)
Q_DECLARE_METATYPE(ReportEffect)

namespace {

using S = ReportState;
using E = ReportEvent;
using X = ReportEffect;

const QList<S> allStates{S::Seen,      S::WaitingDelay,     S::Held,         S::Printing,
                         S::Following, S::OperatorPrinting, S::WaitingRetry, S::Settled};
const QList<E> allEvents{
    E::TakenOn,          E::Resumed,           E::Due,         E::PrinterCannotPrint,
    E::PrinterReady,     E::Printed,           E::NotPrinted,  E::LastTryFailed,
    E::MayStillPrint,    E::FollowedPastLimit, E::ManualPrint, E::ManualPrinted,
    E::ManualPrintFailed};

// The transitions that apply; every other pair is refused.
const std::map<std::pair<S, E>, ReportTransition> allowed{
    {{S::Seen, E::TakenOn}, {S::WaitingDelay, X::None}},
    // A start found it unsettled after a failed try.
    {{S::Seen, E::Resumed}, {S::WaitingRetry, X::None}},
    {{S::Seen, E::ManualPrint}, {S::OperatorPrinting, X::None}},

    {{S::WaitingDelay, E::Due}, {S::Printing, X::None}},
    {{S::WaitingDelay, E::PrinterCannotPrint}, {S::Held, X::None}},
    {{S::WaitingDelay, E::ManualPrint}, {S::OperatorPrinting, X::None}},

    {{S::Held, E::PrinterReady}, {S::Printing, X::None}},
    // Waited longer than the limit for the printer.
    {{S::Held, E::NotPrinted}, {S::WaitingRetry, X::ScheduleRetry}},
    {{S::Held, E::LastTryFailed}, {S::Settled, X::GiveUp}},

    {{S::Printing, E::Printed}, {S::Settled, X::Settle}},
    {{S::Printing, E::NotPrinted}, {S::WaitingRetry, X::ScheduleRetry}},
    {{S::Printing, E::LastTryFailed}, {S::Settled, X::GiveUp}},
    {{S::Printing, E::MayStillPrint}, {S::Settled, X::GiveUp}},
    // Its job still prints or waits its turn at the limit: followed on, out of the line.
    {{S::Printing, E::FollowedPastLimit}, {S::Following, X::Follow}},

    {{S::Following, E::Printed}, {S::Settled, X::Settle}},
    {{S::Following, E::NotPrinted}, {S::WaitingRetry, X::ScheduleRetry}},
    {{S::Following, E::LastTryFailed}, {S::Settled, X::GiveUp}},

    {{S::OperatorPrinting, E::ManualPrinted}, {S::Settled, X::Settle}},
    // Back to where it was, its automatic print still to come.
    {{S::OperatorPrinting, E::ManualPrintFailed}, {S::OperatorPrinting, X::Restore}},
    {{S::OperatorPrinting, E::MayStillPrint}, {S::Settled, X::GiveUp}},
    {{S::OperatorPrinting, E::FollowedPastLimit}, {S::OperatorPrinting, X::Follow}},

    {{S::WaitingRetry, E::Due}, {S::Printing, X::None}},
    {{S::WaitingRetry, E::PrinterCannotPrint}, {S::Held, X::None}},
    {{S::WaitingRetry, E::ManualPrint}, {S::OperatorPrinting, X::None}},

    // A reprint of a settled report is the operator's to make; nothing automatic prints it again.
    {{S::Settled, E::ManualPrint}, {S::OperatorPrinting, X::None}},
};

Report reportWithId(const QString &id)
{
    return Report(QStringLiteral("http://127.0.0.1:1/reports/") + id, std::nullopt, std::nullopt, 0,
                  std::nullopt, std::nullopt, id);
}

// Puts the report into `state` through the events that lead there.
void bring(ReportBook &book, PrintLedger &ledger, const QString &id, ReportState state)
{
    const QDateTime dueAt = appClock().now().addSecs(60);
    const int failedTries = state == S::WaitingRetry ? 1 : 0;
    if (state == S::Settled)
        ledger.settle(id, true, appClock().now(), appClock().now().addDays(-1));
    else if (state != S::Seen)
        book.enter({reportWithId(id), dueAt, failedTries, std::nullopt, std::nullopt}, true);
    if (state == S::Held)
        book.apply(id, E::PrinterCannotPrint);
    if (state == S::Printing || state == S::Following)
        book.apply(id, E::Due);
    if (state == S::Following)
        book.apply(id, E::FollowedPastLimit);
}

} // namespace

class ReportStateTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyStateMeetsEveryEvent_data()
    {
        QTest::addColumn<ReportState>("state");
        QTest::addColumn<ReportEvent>("event");
        QTest::addColumn<ReportState>("next");
        QTest::addColumn<ReportEffect>("effect");
        for (const S state : allStates) {
            for (const E event : allEvents) {
                const auto found = allowed.find({state, event});
                const ReportTransition expected =
                    found == allowed.end() ? ReportTransition{state, X::Refuse} : found->second;
                const QByteArray name =
                    (stateName(state) + QStringLiteral(" × ") + eventName(event)).toUtf8();
                QTest::newRow(name.constData())
                    << state << event << expected.next << expected.effect;
            }
        }
    }

    void everyStateMeetsEveryEvent()
    {
        QFETCH(ReportState, state);
        QFETCH(ReportEvent, event);
        QFETCH(ReportState, next);
        QFETCH(ReportEffect, effect);
        const ReportTransition step = transition(state, event);
        QCOMPARE(step.next, next);
        QCOMPARE(step.effect, effect);
    }

    // In the book, which remembers where the operator's print came from: printed, the report is
    // settled; failed, it is back where it was, its automatic print still to come; refused, it
    // goes out once, in its turn.
    void theOperatorsPrintFromEveryState_data()
    {
        QTest::addColumn<ReportState>("state");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<ReportState>("after");
        for (const S state : allStates) {
            if (state == S::OperatorPrinting)
                continue; // a second press is refused like any other event that does not apply
            const bool refused = state == S::Held || state == S::Printing || state == S::Following;
            for (const bool printed : {true, false}) {
                const QByteArray name = (stateName(state) + (printed ? QStringLiteral(", printed")
                                                                     : QStringLiteral(", failed")))
                                            .toUtf8();
                QTest::newRow(name.constData()) << state << printed
                                                << (refused   ? state
                                                    : printed ? S::Settled
                                                              : state);
            }
        }
    }

    void theOperatorsPrintFromEveryState()
    {
        QFETCH(ReportState, state);
        QFETCH(bool, printed);
        QFETCH(ReportState, after);
        StationFixture station;
        QTemporaryDir folder;
        auto ledger = std::make_shared<PrintLedger>(folder.filePath(PrintLedger::fileName));
        awaitOutcome(ledger->open());
        ReportBook book(ledger);
        const QString id = QStringLiteral("R-1");
        bring(book, *ledger, id, state);
        QCOMPARE(book.state(id), state);

        const ReportTransition press = book.applyOperatorPrint(reportWithId(id));
        if (press.effect == X::Refuse) {
            QCOMPARE(book.state(id), after);
            return;
        }
        QCOMPARE(book.state(id), S::OperatorPrinting);
        QVERIFY(book.printingIds().contains(id));
        book.apply(id, printed ? E::ManualPrinted : E::ManualPrintFailed);
        QCOMPARE(book.state(id), after);
        book.closeAttempt(id);
        QVERIFY(!book.printingIds().contains(id));
        if (!printed && (state == S::WaitingDelay || state == S::WaitingRetry)) {
            // Its automatic print is on the timer again.
            QVERIFY(book.nextDue().has_value());
            station.clock().advance(std::chrono::seconds(60));
            QCOMPARE(book.takeDue(appClock().elapsed()).size(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(ReportStateTest)
#include "report_state_test.moc"

// The whole life of a report as one table: every state against every event, with the state it
// leads to and what the engine does. Rows not listed are refused: the state stays and nothing is
// done.
#include "core/features/home/engine/report_state.h"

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

const QList<S> allStates{S::Seen,     S::WaitingDelay, S::Held,
                         S::Printing, S::WaitingRetry, S::Settled};
const QList<E> allEvents{
    E::TakenOn,    E::Due,           E::PrinterCannotPrint, E::PrinterReady, E::Printed,
    E::NotPrinted, E::LastTryFailed, E::MayStillPrint,      E::ManualPrint,  E::ManualPrintEnded};

// The transitions that apply; every other pair is refused.
const std::map<std::pair<S, E>, ReportTransition> allowed{
    {{S::Seen, E::TakenOn}, {S::WaitingDelay, X::Keep}},
    {{S::Seen, E::ManualPrint}, {S::Printing, X::OperatorPrint}},

    {{S::WaitingDelay, E::Due}, {S::Printing, X::Attempt}},
    {{S::WaitingDelay, E::PrinterCannotPrint}, {S::Held, X::Hold}},
    // The operator's print of a report its batch has not reached yet: the batch skips it later.
    {{S::WaitingDelay, E::ManualPrint}, {S::Printing, X::OperatorPrint}},

    {{S::Held, E::PrinterReady}, {S::Printing, X::Attempt}},
    // Waited longer than the limit for the printer.
    {{S::Held, E::NotPrinted}, {S::WaitingRetry, X::ScheduleRetry}},
    {{S::Held, E::LastTryFailed}, {S::Settled, X::GiveUp}},

    {{S::Printing, E::PrinterCannotPrint}, {S::Held, X::Hold}},
    {{S::Printing, E::Printed}, {S::Settled, X::Settle}},
    {{S::Printing, E::NotPrinted}, {S::WaitingRetry, X::ScheduleRetry}},
    {{S::Printing, E::LastTryFailed}, {S::Settled, X::GiveUp}},
    {{S::Printing, E::MayStillPrint}, {S::Settled, X::GiveUp}},
    {{S::Printing, E::ManualPrintEnded}, {S::Settled, X::Settle}},

    {{S::WaitingRetry, E::Due}, {S::Printing, X::Attempt}},
    {{S::WaitingRetry, E::PrinterCannotPrint}, {S::Held, X::Hold}},
    // The operator's print replaces the pending try.
    {{S::WaitingRetry, E::ManualPrint}, {S::Printing, X::OperatorPrint}},

    // A reprint of a settled report is the operator's to make; nothing automatic prints it again.
    {{S::Settled, E::ManualPrint}, {S::Printing, X::OperatorPrint}},
};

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
};

QTEST_GUILESS_MAIN(ReportStateTest)
#include "report_state_test.moc"

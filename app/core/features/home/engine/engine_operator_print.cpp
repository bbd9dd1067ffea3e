// The operator's print of one listed report, an event of the report's table like any other: it
// goes through the engine's one door, its pending try waits for its outcome, and it is refused
// while the report is printed or waits its turn. Printed, the report is settled; failed, it is
// back where it was, its automatic print still to come.
#include "core/features/home/engine/print_activity.h"
#include "core/features/home/engine/print_engine.h"
#include "core/features/home/engine/report_texts.h"
#include "core/platform/clock/clock.h"
#include "core/platform/logging/logger.h"

#include <QScopeGuard>

QCoro::Task<void> PrintEngine::printByOperator(Report report)
{
    const QString id = report.id().value_or(QString());
    if (m_ended) {
        logger().info(QStringLiteral("Report ") + reportIdText(report) +
                      QStringLiteral(" is not printed: the sign-in ended"));
        co_return;
    }
    if (m_book.applyOperatorPrint(report).effect == ReportEffect::Refuse) {
        logger().info(QStringLiteral("Report ") + reportIdText(report) +
                      QStringLiteral(" is being printed already: no second print"));
        co_return;
    }
    // Counted before the first wait, so that the settings rest from the press on; a refused
    // press counts nothing.
    PrintActivity::PrintUnderWay underWay(*m_ref.read(printActivityProvider));
    publish();
    const ReportBook::Entry *known = m_book.find(id);
    UnsettledReport entry =
        known ? known->unsettled
              : UnsettledReport{report, appClock().now(), 0, std::nullopt, std::nullopt};
    entry.report = report;
    bool followed = false;
    const auto printOver = qScopeGuard([this, id, &followed] {
        if (followed)
            return; // its follow-up ends the print
        m_book.closeAttempt(id);
        scheduleDue(); // a failed print leaves its pending try on the timer
    });
    // Its mark needs the state file: a change before it is open would keep the file in memory.
    co_await m_ledger->open();
    const PrintSettings settings = co_await readPrintSettings();
    auto printing = printThroughDoor(entry, settings, PrintCause::Operator);
    followed = co_await printing;
}

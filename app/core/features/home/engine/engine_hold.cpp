// How the engine holds reports back while the printer cannot print: nothing is submitted into a
// stopped, refusing, offline or faulty printer; the reports wait in the order they were taken on
// (still unsettled in the state file, so a stop loses none) and go out one by one once it can
// print again. A report that waited longer than the limit counts as not printed.
#include "core/features/home/engine/print_engine.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/platform/clock/clock.h"
#include "core/platform/logging/logger.h"

QCoro::Task<PrintEngine::Turn> PrintEngine::takeTurn(QStringList ids)
{
    const QString id = ids.value(0);
    const auto isTurn = [this, &id] {
        return m_ref.read(printerStateProvider).canPrint() && m_book.isFirstInLine(id);
    };
    if (id.isEmpty())
        co_return Turn::Go;
    if (m_book.state(id) != ReportState::Held) {
        if (isTurn()) {
            m_book.apply(id, ReportEvent::Due);
            co_return Turn::Go;
        }
        // It and the rest of its batch wait; their print buttons rest meanwhile.
        for (const QString &waiting : std::as_const(ids)) {
            const ReportState state = m_book.state(waiting);
            if (state == ReportState::WaitingDelay || state == ReportState::WaitingRetry)
                m_book.apply(waiting, ReportEvent::PrinterCannotPrint);
        }
        publish();
    }
    bool told = false;
    while (true) {
        if (m_ended)
            co_return Turn::Ended;
        if (isTurn()) {
            m_book.apply(id, ReportEvent::PrinterReady);
            if (told)
                logger().info(
                    QStringLiteral("Report %1: its turn after waiting for the printer").arg(id));
            co_return Turn::Go;
        }
        const PrinterState printer = m_ref.read(printerStateProvider);
        const std::chrono::milliseconds now = appClock().elapsed();
        const QString cause =
            printer.canPrint() ? QStringLiteral("reports before it") : printer.logName();
        if (now - m_book.heldSince(id).value_or(now) >= printerWaitLimit()) {
            logger().error(
                QStringLiteral(
                    "Report %1 waited %2 minutes for the printer (%3) and is not printed")
                    .arg(id)
                    .arg(printerWaitLimit().count())
                    .arg(cause));
            co_return Turn::WaitedTooLong;
        }
        if (!told) {
            told = true;
            logger().info(QStringLiteral("Report %1 waits for the printer: %2").arg(id, cause));
        }
        co_await appClock().sleep(holdLookInterval);
    }
}

// What an outcome does to a report: settled when it came out, tried again after retryDelays while
// tries are left, given up after the last one, and left to the operator when its job could not be
// cancelled; the operator's print settles it when it came out and leaves it as it was when not.
// The transition table decides; this file carries out its effects on the state file.
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/print_engine.h"
#include "core/features/home/engine/report_texts.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "core/platform/logging/logger.h"
#include "core/utils/sentry_helper.h"

#include <QDebug>

namespace {

// Settled ids are kept for as far back as a fetch can reach, with a margin.
QDateTime keepSettledSince(const QDateTime &now)
{
    return now.addSecs(-std::chrono::seconds(PrintEngine::catchUpLimit() +
                                             std::chrono::hours(PrintLedger::settledMarginHours))
                            .count());
}

QString mayStillPrintText(const QString &id)
{
    return QStringLiteral("Report %1: its print job could not be cancelled and may still come out, "
                          "so it is not tried again automatically; its print button prints it")
        .arg(id);
}

} // namespace

void PrintEngine::conclude(const UnsettledReport &entry, const PrintOutcome &outcome,
                           PrintCause cause)
{
    if (!entry.report.id())
        return; // without an id there is no promise to keep
    const QString id = *entry.report.id();
    // A report that came out is settled even when the sign-in ended meanwhile; one that did not
    // stays unsettled for the next sign-in of the account (or was forgotten with the logout).
    if (m_ended && !outcome.printed && !outcome.mayStillPrint)
        return;
    const int failedTries = entry.failedTries + 1;
    ReportEvent event = ReportEvent::MayStillPrint;
    if (!outcome.mayStillPrint && cause == PrintCause::Operator)
        event = outcome.printed ? ReportEvent::ManualPrinted : ReportEvent::ManualPrintFailed;
    else if (!outcome.mayStillPrint)
        event = outcome.printed                     ? ReportEvent::Printed
                : failedTries <= retryDelays.size() ? ReportEvent::NotPrinted
                                                    : ReportEvent::LastTryFailed;
    const ReportTransition step = m_book.apply(id, event);
    switch (step.effect) {
    case ReportEffect::Settle:
        settle(id, true);
        break;
    case ReportEffect::ScheduleRetry: {
        const QDateTime dueAt =
            appClock().now().addSecs(std::chrono::seconds(retryDelays.at(failedTries - 1)).count());
        // A hand-over the print system never answered for stays: the try asks it first.
        m_ledger->scheduleRetry(id, failedTries, dueAt, entry.submittingTo);
        m_book.scheduleRetry(id, {entry.report.copyWith(false), dueAt, failedTries, std::nullopt,
                                  entry.submittingTo});
        scheduleDue();
        logger().info(QStringLiteral("Report %1: nothing came out; try %2 of %3 at %4")
                          .arg(id)
                          .arg(failedTries)
                          .arg(retryDelays.size())
                          .arg(clockText(dueAt)));
        break;
    }
    case ReportEffect::GiveUp:
        giveUp(entry.report,
               outcome.mayStillPrint
                   ? mayStillPrintText(id)
                   : QStringLiteral("Report %1 was given up after %2 attempts: nothing came out; "
                                    "its print button prints it")
                         .arg(id)
                         .arg(failedTries));
        break;
    case ReportEffect::Restore:
        // Its promise as it was, without the operator's mark: a pending try is made when due.
        if (const ReportBook::Entry *kept = m_book.find(id);
            kept && (kept->state == ReportState::WaitingDelay ||
                     kept->state == ReportState::WaitingRetry)) {
            m_ledger->scheduleRetry(id, kept->unsettled.failedTries, kept->unsettled.dueAt,
                                    entry.submittingTo);
            logger().info(QStringLiteral("Report %1: the operator's print did not come out; it is "
                                         "%2 again")
                              .arg(id, stateName(kept->state)));
        }
        break;
    default:
        logger().error(QStringLiteral("Report %1: an outcome (%2) that does not apply while it is "
                                      "%3 is not recorded")
                           .arg(id, eventName(event), stateName(m_book.state(id))));
        break;
    }
    publish();
}

void PrintEngine::settle(const QString &id, bool printed)
{
    const QDateTime now = appClock().now();
    m_ledger->settle(id, printed, now, keepSettledSince(now));
}

void PrintEngine::giveUp(const Report &report, const QString &text)
{
    logger().error(text);
    unawaited(SentryHelper::instance()->sendErrorMessage(text), "reporting a report given up");
    if (report.id())
        settle(*report.id(), false);
}

void PrintEngine::markInList(const Report &report, bool printed)
{
    // A line for the service manager's journal at each mark; whom it was about stays at home.
    if (printed)
        qInfo().noquote() << QString(QStringLiteral("Report ") + reportIdText(report) +
                                     QStringLiteral(" printed"));
    else
        qWarning().noquote() << QString(QStringLiteral("Report ") + reportIdText(report) +
                                        QStringLiteral(" not printed"));
    markReportInList(m_ref, report, printed);
}

void markReportInList(Ref ref, const Report &report, bool printed)
{
    QList<Report> reports = ref.read(reportListProvider);
    for (Report &entry : reports) {
        if (entry.id() == report.id()) {
            entry = report.copyWith(printed);
            ref.set(reportListProvider, reports);
            return;
        }
    }
}

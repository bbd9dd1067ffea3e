// The engine's one door: a fetch's batch, the reports a start resumed and the tries that come due
// all go out through printEntries, in order, one attempt at a time.
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/engine_cells.h"
#include "core/features/home/engine/operator_input.h"
#include "core/features/home/engine/pdf_hand_over.h"
#include "core/features/home/engine/print_engine.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/engine/report_texts.h"
#include "core/platform/async/settled.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/cells/async_value.h"
#include "core/platform/clock/clock.h"
#include "core/platform/logging/logger.h"

#include <QScopeGuard>

QCoro::Task<QList<Report>> PrintEngine::poll()
{
    auto self = shared_from_this();
    auto fetching = fetch();
    const QList<Report> admitted = co_await fetching;
    auto printing = printBatch(admitted);
    co_await printing;
    co_return admitted;
}

QCoro::Task<void> PrintEngine::printBatch(QList<Report> reports)
{
    QList<UnsettledReport> entries;
    entries.reserve(reports.size());
    for (const Report &report : std::as_const(reports)) {
        // The book's entry when the fetch took it on; a report it does not hold (no sign-in to
        // keep it for) goes out all the same.
        const auto *entry = m_book.find(report.id().value_or(QString()));
        entries.append(
            entry ? entry->unsettled
                  : UnsettledReport{report, appClock().now(), 0, std::nullopt, std::nullopt});
    }
    return printEntries(std::move(entries));
}

QCoro::Task<PrintSettings> PrintEngine::readPrintSettings()
{
    PrintSettings settings{m_ref.read(topMarginControllerProvider)->text(),
                           m_ref.read(bottomMarginControllerProvider)->text(),
                           m_ref.read(leftMarginControllerProvider)->text(),
                           m_ref.read(rightMarginControllerProvider)->text(),
                           defaultScalePercent,
                           m_ref.read(savedReportTypeIndexProvider)};
    const QString live = m_ref.read(scaleControllerProvider)->text();
    QString saved;
    if (!parseDecimal(live)) {
        auto reading = m_ref.read(homePageRepositoryProvider)->getSavedPrintingParameters();
        const Settled<PrintingParameters> stored = co_await settled(std::move(reading));
        if (stored)
            saved = stored->scale;
        else
            logger().error(QStringLiteral("Reading the saved scale failed: ") +
                           exceptionText(stored.failure()));
    }
    const ChosenNumber scale =
        chooseNumber(QStringLiteral("Scale"), live, saved, defaultScalePercent);
    if (scale.fallbackNote)
        logger().error(*scale.fallbackNote);
    settings.scalePercent = scale.value;
    co_return settings;
}

QCoro::Task<void> PrintEngine::printEntries(QList<UnsettledReport> entries)
{
    // The whole batch is in the book before its first report's turn: the rest wait with it.
    for (const UnsettledReport &entry : std::as_const(entries))
        m_book.enter(entry, false);
    const PrintSettings settings = co_await readPrintSettings();
    for (qsizetype index = 0; index < entries.size(); ++index) {
        if (m_ended)
            co_return; // the sign-in ended: nothing more is printed
        const UnsettledReport &entry = entries.at(index);
        const Report &report = entry.report;
        const QString id = report.id().value_or(QString());
        const ReportBook::Entry *known = m_book.find(id);
        if (m_book.state(id) == ReportState::Settled && !(known && known->attemptOpen)) {
            logger().info(QStringLiteral("Report %1 was printed from its print button meanwhile: "
                                         "no second print")
                              .arg(reportIdText(report)));
            continue;
        }
        if (known && known->state == ReportState::OperatorPrinting) {
            // Settled by that print, or back on the timer, due now, should it fail.
            m_book.leaveToTimer(id);
            logger().info(QStringLiteral("Report %1 is being printed from its print button: "
                                         "printed in its place only if that print fails")
                              .arg(reportIdText(report)));
            continue;
        }
        if (known && known->attemptOpen) {
            logger().info(QStringLiteral("Report ") + reportIdText(report) +
                          QStringLiteral(" is being printed already: no second print"));
            continue;
        }
        // Nothing goes into a printer that cannot print: this report and the rest wait in order.
        // With printing switched off no job is sent, and no printer holds a report back.
        Turn turn = Turn::Go;
        if (printingSwitch().value_or(true)) {
            QStringList waiting;
            for (qsizetype next = index; next < entries.size(); ++next)
                waiting.append(entries.at(next).report.id().value_or(QString()));
            auto taking = takeTurn(waiting);
            turn = co_await taking;
        } else if (!id.isEmpty()) {
            m_book.apply(id, ReportEvent::Due);
        }
        if (turn == Turn::Ended)
            co_return;
        if (turn == Turn::WaitedTooLong) {
            m_book.leaveLine(id);
            markInList(report, false);
            conclude(entry, PrintOutcome{}, PrintCause::Automatic);
            publish();
            continue;
        }
        m_book.openAttempt(id);
        publish();
        bool followed = false;
        {
            // The report's print is over here, unless its job is followed on past the limit.
            const auto printOver = qScopeGuard([&] {
                if (followed)
                    return;
                m_book.closeAttempt(id);
                m_book.leaveLine(id);
                scheduleDue(); // its next try, if any, waited for the print to be over
            });
            auto attempting = attempt(entry, settings);
            followed = co_await attempting;
        }
    }
}

void PrintEngine::publish()
{
    if (m_ended)
        return;
    const QSet<QString> printing = m_book.printingIds();
    if (m_ref.read(printingReportIdsProvider) != printing)
        m_ref.set(printingReportIdsProvider, printing);
    const QSet<QString> held = m_book.heldIds();
    if (m_ref.read(heldReportIdsProvider) != held)
        m_ref.set(heldReportIdsProvider, held);
    const QMap<QString, QDateTime> retries = m_book.pendingRetries();
    if (m_ref.read(pendingRetriesProvider) != retries)
        m_ref.set(pendingRetriesProvider, retries);
}

void PrintEngine::scheduleDue()
{
    publish();
    const auto next = m_book.nextDue();
    if (!next || m_ended) {
        if (m_dueTimer)
            m_dueTimer->stop();
        return;
    }
    if (!m_dueTimer) {
        m_dueTimer = appClock().createTimer();
        m_dueTimer->setSingleShot(true);
        std::weak_ptr<PrintEngine> weak = weak_from_this();
        QObject::connect(m_dueTimer.get(), &ClockTimer::timeout, m_dueTimer.get(), [weak] {
            if (auto engine = weak.lock())
                unawaited(printDueOf(std::move(engine)), "printing the reports that are due");
        });
    }
    m_dueTimer->start(std::max(std::chrono::milliseconds(0), *next - appClock().elapsed()));
}

QCoro::Task<void> PrintEngine::printDueOf(std::shared_ptr<PrintEngine> engine)
{
    auto printing = engine->printDue();
    co_await printing;
}

QCoro::Task<void> PrintEngine::printDue()
{
    const QList<UnsettledReport> due = m_book.takeDue(appClock().elapsed());
    scheduleDue();
    if (due.isEmpty() || m_ended)
        co_return;
    showDueInList(due);
    auto printing = printEntries(due);
    co_await printing;
}

void PrintEngine::showDueInList(const QList<UnsettledReport> &due)
{
    // Reports a previous run took on join the list as a fetch's would.
    QList<Report> listed = m_ref.read(reportListProvider);
    bool changed = false;
    for (const UnsettledReport &entry : due) {
        receivedReportIds().insert(entry.report.id());
        const bool shown = std::any_of(listed.cbegin(), listed.cend(), [&](const Report &report) {
            return report.id() == entry.report.id();
        });
        if (!shown) {
            listed.append(entry.report);
            changed = true;
        }
    }
    if (!changed)
        return;
    if (listed.size() > maxListedReports)
        listed.remove(0, listed.size() - maxListedReports);
    m_ref.set(reportListProvider, listed);
}

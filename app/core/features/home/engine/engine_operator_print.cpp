// The operator's print of one listed report, through the same book as the automatic prints: it
// replaces the report's pending tries, and is refused while the report is printed or waits its
// turn.
#include "core/features/home/engine/pdf_hand_over.h"
#include "core/features/home/engine/print_activity.h"
#include "core/features/home/engine/print_engine.h"
#include "core/platform/cells/async_value.h"
#include "core/platform/logging/logger.h"

#include <QDebug>
#include <QScopeGuard>

QCoro::Task<void> PrintEngine::printByOperator(Report report)
{
    auto self = shared_from_this();
    const QString id = report.id().value_or(QString());
    const QString idText = report.id().value_or(QStringLiteral("(no id)"));
    if (m_book.applyOperatorPrint(report).effect == ReportEffect::Refuse) {
        logger().info(QStringLiteral("Report ") + idText +
                      QStringLiteral(" is being printed already: no second print"));
        co_return;
    }
    scheduleDue(); // its pending try, if any, is gone
    const auto printOver = qScopeGuard([this, id] {
        m_book.closeAttempt(id);
        publish();
    });
    std::exception_ptr error;
    std::optional<PrintOutcome> outcome;
    {
        PrintActivity::PrintUnderWay underWay(*m_ref.read(printActivityProvider));
        try {
            const PrintSettings settings = co_await readPrintSettings();
            logger().info(QStringLiteral("Printing report ") + idText + QStringLiteral(" again"));
            auto downloading = downloadFor(report, settings);
            const auto answer = co_await downloading;
            if (!answer || answer->status != 200)
                throw RequestFailedError(
                    QStringLiteral("PDF request failed -> ") +
                    (answer ? QString::number(answer->status) : QStringLiteral("null")));
            auto printing = handOverPdf(m_ref, answer, {}, printJobNamesOf(report));
            outcome = co_await printing;
            markInList(report, outcome->printed);
            logger().info(QStringLiteral("Report ") + idText +
                          (outcome->printed ? QStringLiteral(" printed again")
                                            : QStringLiteral(" not printed again")));
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) {
        const QString text = exceptionText(error);
        logger().error(QStringLiteral("Report ") + idText + QStringLiteral(" not printed again: ") +
                       text);
        qWarning().noquote() << QString(QStringLiteral("PDF error! ") + text);
    }
    concludeOperatorPrint(report, outcome.value_or(PrintOutcome{}));
}

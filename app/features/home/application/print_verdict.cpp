#include "features/home/application/print_verdict.h"

#include "features/home/domain/printer_state.h"

#include <QStringList>

namespace {

QStringList reasonListOf(const QString &text)
{
    QStringList reasons;
    for (const QString &reason : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        reasons.append(reason.trimmed());
    return reasons;
}

QString stateName(PrintJobState state)
{
    switch (state) {
    case PrintJobState::Pending:
        return QStringLiteral("pending");
    case PrintJobState::Held:
        return QStringLiteral("held");
    case PrintJobState::Processing:
        return QStringLiteral("processing");
    case PrintJobState::Stopped:
        return QStringLiteral("stopped");
    case PrintJobState::Canceled:
        return QStringLiteral("canceled");
    case PrintJobState::Aborted:
        return QStringLiteral("aborted");
    case PrintJobState::Completed:
        return QStringLiteral("completed");
    }
    return QStringLiteral("unknown");
}

} // namespace

bool printerReportsError(const QString &printerStateReasons, const QString &printerStateMessage)
{
    if (messageSaysUnreachable(printerStateMessage))
        return true;
    // Reasons of a printer that cannot put anything on paper right now. "-report" and "-warning"
    // severities (toner low, ...) do not stop output; "-error" always does.
    static const QStringList stopping{QStringLiteral("connecting-to-device"),
                                      QStringLiteral("offline"),
                                      QStringLiteral("paused"),
                                      QStringLiteral("moving-to-paused"),
                                      QStringLiteral("stopped"),
                                      QStringLiteral("stopping"),
                                      QStringLiteral("shutdown"),
                                      QStringLiteral("timed-out")};
    for (QString reason : reasonListOf(printerStateReasons)) {
        if (reason.endsWith(QStringLiteral("-error")))
            return true;
        for (const auto *suffix : {"-report", "-warning"}) {
            if (reason.endsWith(QLatin1String(suffix)))
                reason.chop(int(qstrlen(suffix)));
        }
        if (stopping.contains(reason))
            return true;
    }
    return false;
}

PrintVerdict judgePrintJob(const PrintJobStatus &status, bool limitReached)
{
    switch (status.state) {
    case PrintJobState::Completed:
        return PrintVerdict::Printed;
    case PrintJobState::Canceled:
    case PrintJobState::Aborted:
    case PrintJobState::Stopped:
        return PrintVerdict::NotPrinted;
    default:
        break;
    }
    const bool notStarted =
        status.state == PrintJobState::Pending || status.state == PrintJobState::Held;
    if (status.printerStopped || (!status.printerAccepting && notStarted) ||
        reasonListOf(status.jobStateReasons).contains(QStringLiteral("printer-stopped")))
        return PrintVerdict::NotPrinted;
    if (!limitReached)
        return PrintVerdict::Undecided;
    const bool fault = printerReportsError(status.printerStateReasons, status.printerStateMessage);
    if (status.state == PrintJobState::Processing)
        return fault ? PrintVerdict::NotPrinted : PrintVerdict::Printed;
    return status.state == PrintJobState::Pending && !fault ? PrintVerdict::Queued
                                                            : PrintVerdict::NotPrinted;
}

QString describePrintJob(const PrintJobStatus &status)
{
    QString text = QStringLiteral("job ") + stateName(status.state);
    if (!status.jobStateReasons.isEmpty())
        text += QStringLiteral(" (") + status.jobStateReasons + QStringLiteral(")");
    text += QStringLiteral("; printer ");
    text += status.printerStopped ? QStringLiteral("stopped") : QStringLiteral("not stopped");
    if (!status.printerAccepting)
        text += QStringLiteral(", not accepting jobs");
    if (!status.printerStateReasons.isEmpty())
        text += QStringLiteral(", reasons: ") + status.printerStateReasons;
    text += QStringLiteral(", message: \"") + status.printerStateMessage + QStringLiteral("\"");
    return text;
}

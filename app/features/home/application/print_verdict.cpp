#include "features/home/application/print_verdict.h"

#include <QStringList>

namespace {

QStringList reasonsOf(const QString &text)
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
    static const QStringList unreachable{
        QStringLiteral("may not exist"),       QStringLiteral("unavailable"),
        QStringLiteral("not responding"),      QStringLiteral("unable to"),
        QStringLiteral("waiting for printer"), QStringLiteral("offline"),
        QStringLiteral("not connected")};
    for (const QString &words : unreachable) {
        if (printerStateMessage.contains(words, Qt::CaseInsensitive))
            return true;
    }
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
    for (QString reason : reasonsOf(printerStateReasons)) {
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
    if (status.printerStopped || !status.printerAccepting ||
        reasonsOf(status.jobStateReasons).contains(QStringLiteral("printer-stopped")))
        return PrintVerdict::NotPrinted;
    if (!limitReached)
        return PrintVerdict::Undecided;
    const bool atThePrinter = status.state == PrintJobState::Processing;
    return atThePrinter &&
                   !printerReportsError(status.printerStateReasons, status.printerStateMessage)
               ? PrintVerdict::Printed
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

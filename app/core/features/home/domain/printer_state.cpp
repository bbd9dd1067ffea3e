/*
 * Turns a print queue's reported status into one PrinterCondition. It then maps each condition to
 * four things: whether new jobs may go out, a dot severity, a translation key and a log name.
 * conditionOf sorts the comma-separated state reasons by their severity suffix. It then tests
 * causes in a fixed order where the first match wins: unreachable device, paper, jam, open door,
 * paused or stopped queue, refused jobs, other errors, low supplies, and finally whether the queue
 * is processing.
 */
#include "core/features/home/domain/printer_state.h"

#include <QStringList>

namespace {

// The reasons without their severity suffix; "none" is no reason.
struct Reasons
{
    QStringList errors;   // "-error", or no suffix (the standard's default severity)
    QStringList warnings; // "-warning" and "-report": output goes on

    // Looks at error-severity reasons only. So "media-empty-warning" lands in warnings and cannot
    // make OutOfPaper.
    bool has(std::initializer_list<const char *> names) const
    {
        for (const char *name : names)
            if (errors.contains(QLatin1String(name)))
                return true;
        return false;
    }
    // Whatever its severity: a printer that reports itself offline prints nothing.
    bool hasAny(std::initializer_list<const char *> names) const
    {
        // Searches both lists, so "offline-report" counts exactly like "offline".
        for (const char *name : names)
            if (errors.contains(QLatin1String(name)) || warnings.contains(QLatin1String(name)))
                return true;
        return false;
    }
};

// Splits on commas and trims each part. For example, "media-jam-error, toner-low-warning, offline"
// gives errors [media-jam, offline] and warnings [toner-low].
Reasons reasonsOf(const QString &text)
{
    Reasons reasons;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        QString reason = part.trimmed();
        if (reason.isEmpty() || reason == QStringLiteral("none"))
            continue;
        if (reason.endsWith(QStringLiteral("-warning")) ||
            reason.endsWith(QStringLiteral("-report")))
            reasons.warnings.append(reason.left(reason.lastIndexOf(u'-')));
        else if (reason.endsWith(QStringLiteral("-error")))
            reasons.errors.append(reason.chopped(6));
        else
            reasons.errors.append(reason);
    }
    return reasons;
}

// Error reasons that say nothing of the device (the print system's own notes, the queue's
// switches, told apart from the queue's state).
bool isNote(const QString &reason)
{
    // Reasons matched here never make Fault: "cups-" notes, "com." reasons, queue switches and
    // "other". Supply levels ending in "-low" or "-near-end" are also skipped here, and
    // conditionOf's low-supply loop still turns them into LowToner.
    return reason.startsWith(QStringLiteral("cups-")) ||
           reason.startsWith(QStringLiteral("com.")) || reason == QStringLiteral("paused") ||
           reason == QStringLiteral("moving-to-paused") ||
           reason == QStringLiteral("hold-new-jobs") || reason == QStringLiteral("other") ||
           reason.endsWith(QStringLiteral("-low")) || reason.endsWith(QStringLiteral("-near-end"));
}

// Order decides ties. A status carrying both "offline" and "media-empty" reads as Offline, because
// that check comes first.
PrinterCondition conditionOf(const PrinterStatus &status)
{
    const Reasons reasons = reasonsOf(status.stateReasons);
    if (status.deviceAnswers == false ||
        reasons.hasAny({"offline", "connecting-to-device", "timed-out", "shutdown"}) ||
        messageSaysUnreachable(status.stateMessage))
        return PrinterCondition::Offline;
    // Tests error-severity reasons only. "media-empty-warning" alone therefore passes on to the
    // later checks.
    if (reasons.has({"media-empty", "media-needed"}))
        return PrinterCondition::OutOfPaper;
    if (reasons.has({"media-jam"}))
        return PrinterCondition::Jammed;
    if (reasons.has({"door-open", "cover-open", "interlock-open"}))
        return PrinterCondition::DoorOpen;
    // A stopped queue, or a "paused" or "stopped" error reason, gives Paused even when the queue
    // still accepts jobs.
    if (status.queueState == PrinterQueueState::Stopped || reasons.has({"paused", "stopped"}))
        return PrinterCondition::Paused;
    if (!status.accepting)
        return PrinterCondition::NotAccepting;
    // Any error left that is not a note gives Fault. "marker-supply-empty" is one example: it
    // stops here before the low-supply loop could see its prefix.
    for (const QString &reason : reasons.errors)
        if (!isNote(reason))
            return PrinterCondition::Fault;
    // A low supply is a warning whatever severity the printer gives it.
    for (const QString &reason : reasons.warnings + reasons.errors)
        if (reason.startsWith(QStringLiteral("toner-")) ||
            reason.startsWith(QStringLiteral("marker-supply-")) ||
            reason.startsWith(QStringLiteral("developer-")))
            return PrinterCondition::LowToner;
    // Reached only with no blocking reason and no low supply. A processing queue shows as
    // Printing; every other queue state shows as Ready.
    return status.queueState == PrinterQueueState::Processing ? PrinterCondition::Printing
                                                              : PrinterCondition::Ready;
}

} // namespace

// Paused, NotAccepting, Offline, OutOfPaper, Jammed, DoorOpen, Fault and Unavailable all fall to
// the default and return false.
bool PrinterState::canPrint() const
{
    switch (condition) {
    case PrinterCondition::Unknown:
    case PrinterCondition::Ready:
    case PrinterCondition::Printing:
    case PrinterCondition::LowToner:
        return true;
    default:
        return false;
    }
}

// Every condition that stops output, Paused through Unavailable, reaches Problem through the
// default.
PrinterSeverity PrinterState::severity() const
{
    switch (condition) {
    case PrinterCondition::Unknown:
        return PrinterSeverity::Unknown;
    case PrinterCondition::Ready:
        return PrinterSeverity::Fine;
    case PrinterCondition::Printing:
        return PrinterSeverity::Busy;
    case PrinterCondition::LowToner:
        return PrinterSeverity::Warning;
    default:
        return PrinterSeverity::Problem;
    }
}

QString PrinterState::textKey() const
{
    switch (condition) {
    case PrinterCondition::Unknown:
        return QStringLiteral("printer_state.unknown");
    case PrinterCondition::Ready:
        return QStringLiteral("printer_state.ready");
    case PrinterCondition::Printing:
        return QStringLiteral("printer_state.printing");
    case PrinterCondition::LowToner:
        return QStringLiteral("printer_state.low_toner");
    case PrinterCondition::Paused:
        return QStringLiteral("printer_state.paused");
    case PrinterCondition::NotAccepting:
        return QStringLiteral("printer_state.not_accepting");
    case PrinterCondition::Offline:
        return QStringLiteral("printer_state.offline");
    case PrinterCondition::OutOfPaper:
        return QStringLiteral("printer_state.out_of_paper");
    case PrinterCondition::Jammed:
        return QStringLiteral("printer_state.jam");
    case PrinterCondition::DoorOpen:
        return QStringLiteral("printer_state.door_open");
    case PrinterCondition::Fault:
        return QStringLiteral("printer_state.fault");
    case PrinterCondition::Unavailable:
        return QStringLiteral("printer_state.unavailable");
    }
    // Every enumerator has its own case. This return only covers a value outside the enum, such as
    // one cast from an integer.
    return QStringLiteral("printer_state.unknown");
}

// Fixed English words, so log lines read the same whatever language the screen shows.
QString PrinterState::logName() const
{
    switch (condition) {
    case PrinterCondition::Unknown:
        return QStringLiteral("unknown");
    case PrinterCondition::Ready:
        return QStringLiteral("ready");
    case PrinterCondition::Printing:
        return QStringLiteral("printing");
    case PrinterCondition::LowToner:
        return QStringLiteral("low toner");
    case PrinterCondition::Paused:
        return QStringLiteral("paused");
    case PrinterCondition::NotAccepting:
        return QStringLiteral("not accepting jobs");
    case PrinterCondition::Offline:
        return QStringLiteral("offline");
    case PrinterCondition::OutOfPaper:
        return QStringLiteral("out of paper");
    case PrinterCondition::Jammed:
        return QStringLiteral("paper jam");
    case PrinterCondition::DoorOpen:
        return QStringLiteral("door open");
    case PrinterCondition::Fault:
        return QStringLiteral("printer error");
    case PrinterCondition::Unavailable:
        return QStringLiteral("print system not answering");
    }
    // Same fallback as in textKey, for a value outside the enum.
    return QStringLiteral("unknown");
}

// Keeps the raw message and reasons next to the derived condition. Equality therefore notices new
// wording even when the condition is unchanged.
PrinterState printerStateOf(const PrinterStatus &status)
{
    return PrinterState{conditionOf(status), status.name, status.stateMessage, status.stateReasons};
}

bool messageSaysUnreachable(const QString &printerStateMessage)
{
    // Built once. Each phrase may appear anywhere in the message, in any case: "Printer Not
    // Responding" matches "not responding".
    static const QStringList unreachable{
        QStringLiteral("may not exist"),       QStringLiteral("unavailable"),
        QStringLiteral("not responding"),      QStringLiteral("unable to"),
        QStringLiteral("waiting for printer"), QStringLiteral("offline"),
        QStringLiteral("not connected")};
    for (const QString &words : unreachable) {
        if (printerStateMessage.contains(words, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

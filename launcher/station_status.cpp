/*
 * Reads the station's facts once at one moment, judges from them whether it prints normally, and
 * writes a plain-text report to standard output, with the exit status following that judgment.
 * judgeStation tries its causes in a fixed order, and the first that holds becomes the one reason:
 * an unusable file, nobody signed in, no printer, printing never started, no running process, no
 * recent poll answer, then reports held long. stationStatusText shows every fact whatever the
 * health, so the report still tells what the single reason leaves out.
 */
#include "station_status.h"

#include "station_facts.h"

#include "core/platform/clock/clock.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Three polls a minute apart went unanswered (the heartbeat's own limit), and one more may be
// under way.
constexpr qint64 unansweredPollSeconds = 4 * 60;

// Counts whole minutes, cut down by integer division: 119 seconds reads "1 min ago" and 59 seconds
// reads "less than a minute ago". A moment after now gives zero or less and reads the same as
// under a minute.
QString minutesSince(const QDateTime &then, const QDateTime &now)
{
    const qint64 minutes = then.secsTo(now) / 60;
    return minutes < 1 ? QStringLiteral("less than a minute ago")
                       : QStringLiteral("%1 min ago").arg(minutes);
}

QString timeText(const QDateTime &moment, const QDateTime &now)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" (") + minutesSince(moment, now) + u')';
}

// Printing normally or not, and why not.
struct StationHealth
{
    bool printing = false;
    QString reason; // empty while printing
};

// File problems come first because readStationFacts stops after a settings problem with signedIn
// still false; checking sign-in first would wrongly blame nobody being signed in.
StationHealth judgeStation(const StationFacts &facts, const QDateTime &now)
{
    const auto notPrinting = [](QString reason) { return StationHealth{false, std::move(reason)}; };
    if (!facts.settingsProblem.isEmpty())
        return notPrinting(QStringLiteral("the settings file %1 cannot be used: %2")
                               .arg(facts.settingsPath, facts.settingsProblem));
    if (!facts.stateProblem.isEmpty())
        return notPrinting(QStringLiteral("the state file %1 cannot be used: %2")
                               .arg(facts.statePath, facts.stateProblem));
    if (!facts.signedIn)
        return notPrinting(QStringLiteral("nobody is signed in"));
    if (facts.printerUrl.isEmpty())
        return notPrinting(QStringLiteral("no printer is chosen"));
    if (!facts.printingStarted)
        return notPrinting(
            QStringLiteral("printing was not started: the settings were never saved"));
    if (!facts.stationPid)
        return notPrinting(QStringLiteral("the station is not running"));
    // Counted from the station's start when it started after the last answer.
    QDateTime answeredOrStarted = facts.stationSince;
    // Keeps the later of the two moments, and either one stands alone when the other is missing.
    if (facts.lastAnsweredPoll &&
        (!answeredOrStarted.isValid() || *facts.lastAnsweredPoll > answeredOrStarted))
        answeredOrStarted = *facts.lastAnsweredPoll;
    // With unansweredPollSeconds at 240: a station started at 10:00 with its last answer at 9:50
    // passes at 10:03 (180 seconds) and fails at 10:05 (300 seconds). With neither moment valid it
    // fails at once.
    if (!answeredOrStarted.isValid() || answeredOrStarted.secsTo(now) > unansweredPollSeconds)
        return notPrinting(facts.lastAnsweredPoll ? QStringLiteral("no poll was answered since %1")
                                                        .arg(timeText(*facts.lastAnsweredPoll, now))
                                                  : QStringLiteral("no poll was answered yet"));
    if (facts.heldLong > 0)
        return notPrinting(
            QStringLiteral("%1 report(s) held for more than 10 minutes past their time: "
                           "the printer may not print")
                .arg(facts.heldLong));
    return {true, {}};
}

QString stationStatusText(const StationFacts &facts, const StationHealth &health,
                          const QDateTime &now)
{
    QStringList lines;
    lines << QStringLiteral("Signed in: ") +
                 (facts.signedIn ? facts.companyId + QStringLiteral(" / ") + facts.userId
                                 : QStringLiteral("nobody"));
    lines << QStringLiteral("Printer: ") +
                 (facts.printerUrl.isEmpty() ? QStringLiteral("none chosen") : facts.printerUrl);
    lines << QStringLiteral("Last answered poll: ") + (facts.lastAnsweredPoll
                                                           ? timeText(*facts.lastAnsweredPoll, now)
                                                           : QStringLiteral("none"));
    // The held count includes the heldLong reports; the waiting ones are not yet due.
    QString reports = QStringLiteral("Reports: %1 waiting, %2 held past their time")
                          .arg(facts.waiting)
                          .arg(facts.held);
    if (facts.journalNotRead)
        reports += QStringLiteral(" (the latest changes in the state file's journal not read)");
    lines << reports;
    lines << QStringLiteral("Station: ") + (facts.stationPid
                                                ? QStringLiteral("running, process %1, since %2")
                                                      .arg(*facts.stationPid)
                                                      .arg(timeText(facts.stationSince, now))
                                                : QStringLiteral("not running"));
    lines << QStringLiteral("Health: ") + (health.printing
                                               ? QStringLiteral("printing")
                                               : QStringLiteral("not printing: ") + health.reason);
    return lines.join(u'\n') + u'\n';
}

} // namespace

int printStationStatus()
{
    // The names the station's folders, files and lock are found by.
    QCoreApplication::setOrganizationName(QStringLiteral("TARV"));
    QCoreApplication::setApplicationName(QStringLiteral("TARV Printer"));
    // One moment serves reading, judging and the ages shown, so they agree with one another.
    const QDateTime now = appClock().now();
    const StationFacts facts = readStationFacts(now);
    const StationHealth health = judgeStation(facts, now);
    std::fputs(stationStatusText(facts, health, now).toUtf8().constData(), stdout);
    return health.printing ? 0 : 1;
}

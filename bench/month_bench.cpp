// A month of polling on virtual time: 30 days, a service completed every 30 seconds, the service
// simulator as its own process over real loopback HTTP (driven through its control routes, so
// that its work and memory are not counted as the station's), failures on the way (500 answers,
// dropped connections, slow answers, failed PDF downloads, an entry the station cannot read once a
// day, once a week a lost sign-in followed an hour later by a new login of the same account), and
// the station stopped and started again once a day (once a week for a night). Virtual time moves
// only while no request is in flight. Prints are counted per report id at a counting print
// system; at the end of each virtual day it reports the resident and private memory and the
// sizes of the local log's database and the state file. With `--stops no` the station runs the
// whole month without a stop: the figure of its memory over a month.
#include "bench_arguments.h"

#include "core/features/authentication/application/auth_service.h"
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"
#include "core/features/home/data/print_ledger.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/clock/fake_clock.h"

#include "await_outcome.h"
#include "counting_printing.h"
#include "event_settler.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "figures_output.h"
#include "in_process_station.h"
#include "month_figures.h"
#include "month_prints.h"
#include "month_schedule.h"
#include "month_simulator.h"
#include "requests_in_flight.h"
#include "simulator_process.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <limits>

using namespace std::chrono_literals;

namespace {

struct Account
{
    QString companyId;
    QString userId;
    QString password;
};

const Account account{QStringLiteral("bench"), QStringLiteral("operator"),
                      QStringLiteral("bench-password")};
const QString printerUrl = QStringLiteral("ipp://localhost/printers/Counting");
// The operator's delay, in minutes: batches wait it out, and stops meet batches waiting.
const QString delayMinutes = QStringLiteral("1");
// After the last day no service completes; the station gets this long to print what is left,
// its last automatic tries (1 + 5 + 15 minutes) included.
constexpr int drainMinutes = 30;
// While a print run is under way: short enough that a download, whose answer takes some real
// milliseconds to come back, spans only a few virtual seconds of its one-minute limit.
constexpr auto busyStep = 500ms;
// How long the event loop must have been idle before virtual time moves on (--quiet-ms). The
// requests in flight are waited for on their own, so this only has to cover work handed to other
// threads and back.
std::chrono::milliseconds quiet = 1ms;
// A report still not printed this long after its service completed counts as never printed in
// the figures of each day (the last try comes 21 minutes after the first).
constexpr int overdueMinutes = 60;

// Whether the station is stopped once a day (--stops); the figures' names say which.
bool withStops = true;

void printMonthFigure(const QString &name, double value, const char *unit)
{
    ::printMonthFigure(withStops, name, value, unit);
}

class Month final
{
public:
    Month(SimulatorProcess &simulator, int days)
        : m_days(days), m_start(QDate(2024, 5, 1), QTime(0, 0)),
          m_clock(std::make_shared<FakeClock>(m_start)),
          m_printing(std::make_shared<CountingPrinting>(printerUrl)),
          m_disk(std::make_shared<StationDisk>()), m_simulator(simulator),
          m_prints(firstReportNumber, qint64(days) * 24 * 120 + 1)
    {
        setClock(m_clock);
        m_simulator.control(
            "POST", QStringLiteral("accounts"),
            QJsonDocument(QJsonObject{{QStringLiteral("trazely_id"), account.companyId},
                                      {QStringLiteral("user_id"), account.userId},
                                      {QStringLiteral("password"), account.password}}));
        m_printing->onSubmit = [this](const PrintJobRequest &request) { m_prints.count(request); };
        m_simulator.handOutOnePdf();
        // Signed in as the login would leave it: the token in the keyring, the account in the
        // preferences.
        m_disk->credentials->items.insert(QStringLiteral("personal_token"),
                                          m_simulator.issueToken());
        m_disk->preferences->stored.insert(QStringLiteral("user_info_list"),
                                           QStringList{account.companyId, account.userId});
        m_nextStop = nextStop(0);
        startStation();
    }

    bool run()
    {
        saveFormAndPoll();
        QElapsedTimer wall;
        wall.start();
        const QDateTime end = m_start.addDays(m_days);
        const QDateTime drained = end.addSecs(drainMinutes * 60);
        int lastHour = -1;
        while (m_clock->now() < drained) {
            const QDateTime now = m_clock->now();
            const int hour = int(m_start.secsTo(now) / 3600);
            if (hour != lastHour && now < end) {
                lastHour = hour;
                onNewHour(hour);
            }
            if (m_station && m_polling && now >= m_nextStop.at)
                stopStation();
            if (!m_station && m_stoppedUntil && now >= *m_stoppedUntil)
                startStationAgain();
            if (m_station && !m_polling && m_signInAt && now >= *m_signInAt)
                signInAgain();

            QDateTime target = nextMoment(now);
            target = std::min(target, m_start.addSecs(qint64(hour + 1) * 3600));
            if (now < end)
                target = std::min(target, end);
            if (target <= now)
                target = now.addSecs(1);
            if (target <= end)
                completeServicesUntil(target);
            ++m_steps;
            // The service's clock, which the station's fetch window keeps to, is the month's.
            m_simulator.changeSettings(
                {{QStringLiteral("clock"), target.toLocalTime().toString(Qt::ISODateWithMs)}});
            m_clock->advance(std::chrono::milliseconds(now.msecsTo(target)));
            settleAllAnswers();
            flushZeroWaits();
            if (m_station && m_polling && !m_station->ref().read(serviceStartedProvider))
                signedOut();
        }
        settleAllAnswers();
        takeRequestLog();
        endOfDay(m_days);
        return reportTotals(wall.elapsed() / 1000.0);
    }

private:
    void startStation()
    {
        m_station = std::make_unique<InProcessStation>(m_simulator.baseUrl(), m_disk, printerUrl,
                                                       m_printing, m_clock);
        m_station->ref().read(delayControllerProvider)->setText(delayMinutes);
    }

    // Where virtual time goes next: in short steps while a print run is under way (it waits on
    // virtual time between its downloads), otherwise to the next tick, the next stop or start,
    // or the operator's new sign-in. Limits still armed after their work ended do not hold it
    // back.
    QDateTime nextMoment(const QDateTime &now)
    {
        QDateTime next = m_stoppedUntil ? *m_stoppedUntil : now.addSecs(3600);
        if (m_station && m_polling) {
            const bool busy = m_station->ref().read(isPrintingBoolProvider) ||
                              m_station->ref().read(showAnimationProvider);
            next = busy ? now.addMSecs(busyStep.count()) : nextTick();
            next = std::min(next, std::max(m_nextStop.at, now.addSecs(1)));
        } else if (m_station && m_signInAt) {
            next = std::min(next, *m_signInAt);
        }
        return next;
    }

    QDateTime nextTick()
    {
        const auto timer = m_station->ref().read(timerControllerProvider);
        if (!timer->isRunning() || !timer->startTime())
            return m_clock->now().addSecs(1);
        const auto left = *timer->startTime() + TimerController::period - m_clock->elapsed();
        return m_clock->now().addMSecs(std::max<qint64>(0, left.count()));
    }

    // Virtual time stands still until every request sent has been answered and the station has
    // taken the answer in: otherwise a time limit could end a call the service answered. The same
    // for the state file's writes, whose answers come from the writer thread: a station let go at
    // a stop must not be woken by one.
    bool workInFlight()
    {
        return requestsInFlight() > 0 ||
               (m_station && m_station->ref().read(printLedgerProvider)->isWriting());
    }

    void settleAllAnswers()
    {
        m_settler.settle(quiet);
        if (!workInFlight())
            return;
        ++m_stepsWaitingForAnswers;
        QElapsedTimer waited;
        waited.start();
        while (workInFlight()) {
            if (waited.elapsed() > 60000) {
                printNote(QStringLiteral("month: a request has been in flight for a minute of "
                                         "real time; virtual time moves on"));
                ++m_requestsGivenUpWaiting;
                return;
            }
            m_settler.settle(quiet);
        }
    }

    // Waits of no length (a delay of 0) end before time moves on: otherwise a jump would start
    // their work and fire its limits in one go.
    void flushZeroWaits()
    {
        for (;;) {
            const quint64 before = m_settler.deliveredEvents();
            m_clock->advance(0ms);
            QCoreApplication::processEvents();
            if (m_settler.deliveredEvents() == before)
                return;
            settleAllAnswers();
        }
    }

    void completeServicesUntil(const QDateTime &until)
    {
        QJsonArray completed;
        for (; serviceEnd(m_start, m_services) <= until; ++m_services)
            completed.append(serviceJson(m_start, m_services));
        if (!completed.isEmpty())
            m_simulator.control("POST", QStringLiteral("reports"), QJsonDocument(completed));
    }

    // The statuses the simulator answered the station with since the last time, counted from its
    // request log, which is then emptied so that it does not grow over the month.
    void takeRequestLog()
    {
        const QJsonObject statuses =
            m_simulator.control("GET", QStringLiteral("requests/statuses")).object();
        addStatuses(statuses.value(QStringLiteral("latest")).toObject(), m_latestStatuses);
        addStatuses(statuses.value(QStringLiteral("pdf")).toObject(), m_pdfStatuses);
        m_simulator.control("DELETE", QStringLiteral("requests"));
    }

    static void addStatuses(const QJsonObject &counts, QMap<int, int> &into)
    {
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            into[it.key().toInt()] += it.value().toInt();
    }

    void onNewHour(int hour)
    {
        takeRequestLog();
        const int day = hour / 24;
        if (hour > 0 && hour % 24 == 0) {
            endOfDay(day);
            m_nextStop = nextStop(day);
        }
        for (const ScheduledFault &scheduled : m_faults) {
            if (scheduled.hour != hour % 24)
                continue;
            QJsonObject fault = scheduled.fault;
            fault.insert(QStringLiteral("route"), QString::fromLatin1(scheduled.route));
            m_simulator.control("POST", QStringLiteral("faults"), QJsonDocument(fault));
            ++m_injected[QString::fromLatin1(scheduled.kind)];
        }
        // For an hour a day, every answer ends with an entry of the day that cannot be read (its
        // id a number).
        const QString extraEntries = QStringLiteral("extra_latest_entries");
        if (hour % 24 == badEntryHour) {
            m_simulator.changeSettings(
                {{extraEntries, QJsonArray{QJsonObject{{QStringLiteral("id"), 7000000 + day},
                                                       {QStringLiteral("duration"), 45}}}}});
            ++m_injected[QStringLiteral("bad_entry")];
        } else if (hour % 24 == badEntryHour + 1) {
            m_simulator.changeSettings({{extraEntries, QJsonArray{}}});
        }
        // Once a week the service stops accepting the station's sign-in.
        if (hour % (24 * 7) == 24 * 7 - 12) {
            m_simulator.control("POST", QStringLiteral("tokens/revoke")); // every token
            ++m_injected[QStringLiteral("401")];
        }
    }

    void endOfDay(int day)
    {
        // The simulator looks through every report it holds on each request: it forgets the
        // day's reports (keeping those of the last hours, which the station may still ask for),
        // so that its work per request does not grow over the month, and the station's sign-in
        // is carried over to it.
        const bool signedIn = m_disk->credentials->items.contains(QStringLiteral("personal_token"));
        m_simulator.control("POST", QStringLiteral("reset"));
        m_simulator.handOutOnePdf();
        if (const QJsonArray recent = recentServices(m_start, m_services); !recent.isEmpty())
            m_simulator.control("POST", QStringLiteral("reports"), QJsonDocument(recent));
        if (signedIn)
            m_disk->credentials->items.insert(QStringLiteral("personal_token"),
                                              m_simulator.issueToken());
        m_disk->credentials->operations.clear();
        m_disk->preferences->operations.clear();
        const QString tag = QStringLiteral("day%1").arg(day, 2, 10, QLatin1Char('0'));
        printDayFigures(withStops, tag, QDir(m_disk->dir.path()));
        // A stopped station's tasks wait on a clock that no longer moves: whatever they hold
        // stays in this process, which a real stop would have ended.
        const auto held = std::count_if(m_stoppedServices.cbegin(), m_stoppedServices.cend(),
                                        [](const auto &service) { return !service.expired(); });
        printMonthFigure(QStringLiteral("month.stopped_stations_held.") + tag, double(held),
                         "stations");
        const MonthPrints::Tally tally = tallyUntil(m_clock->now().addSecs(-overdueMinutes * 60));
        printMonthFigure(QStringLiteral("month.more_than_once_so_far.") + tag, double(tally.twice),
                         "services");
        printMonthFigure(QStringLiteral("month.overdue_so_far.") + tag, double(tally.never),
                         "services");
        printNote(QStringLiteral("month: day %1 done, %2 services, %3 jobs, %4 starts, %5 steps "
                                 "of virtual time, %6 of them waiting for answers, %7 events")
                      .arg(day)
                      .arg(m_services)
                      .arg(m_printing->jobs())
                      .arg(m_starts)
                      .arg(m_steps)
                      .arg(m_stepsWaitingForAnswers)
                      .arg(m_settler.deliveredEvents()));
    }

    Stop nextStop(int day) const
    {
        return withStops ? stopOnDay(m_start, day) : Stop{m_start.addDays(m_days + 1), 0s};
    }

    // The operator's first set-up: the settings form saved, the poll started.
    void saveFormAndPoll()
    {
        auto controller = m_station->ref().read(homePageControllerProvider);
        awaitOutcome(controller->savePrintingParameters(
            {{QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("7"),
              QStringLiteral("100")},
             printerUrl,
             delayMinutes,
             0}));
        controller->initTimer();
        m_settler.settle(quiet);
        m_polling = true;
    }

    // The station is switched off: whatever it was doing stops where it is. Its waits are on a
    // clock that no longer moves and no request of it is in flight, so none of its work resumes;
    // its objects are let go. What it wrote (the state file, the log, the stores) stays.
    void stopStation()
    {
        settleAllAnswers();
        ++m_stops;
        m_stoppedServices.push_back(m_station->ref().read(homePageServiceProvider));
        m_station.reset();
        receivedReportIds().clear(); // a new process starts with an empty memory
        auto stoppedClock = std::exchange(m_clock, std::make_shared<FakeClock>(m_clock->now()));
        setClock(m_clock);
        m_stoppedUntil = m_clock->now().addSecs(m_nextStop.downtime.count());
        m_polling = false;
        m_nextStop.at = m_start.addDays(m_days + 1); // once a day
    }

    // Started again with what is on its disk: signed in, its settings saved, so the home page
    // starts the poll at once.
    void startStationAgain()
    {
        m_stoppedUntil.reset();
        ++m_starts;
        startStation();
        m_station->ref().read(homePageControllerProvider)->initTimer();
        m_settler.settle(quiet);
        m_polling = true;
    }

    // The login screen ends the poll; an hour later the operator signs in again with the same
    // account and saves the settings form. A stop due meanwhile waits for that.
    void signedOut()
    {
        m_station->ref().read(timerControllerProvider)->stop();
        m_polling = false;
        m_signInAt = m_clock->now().addSecs(3600);
        if (m_nextStop.at < m_signInAt->addSecs(600))
            m_nextStop.at = m_signInAt->addSecs(600);
    }

    void signInAgain()
    {
        m_signInAt.reset();
        ++m_logins;
        const auto failure =
            awaitOutcome(m_station->ref()
                             .read(authServiceProvider)
                             ->logIn(account.companyId, account.userId, account.password));
        if (failure.value && *failure.value)
            printNote(QStringLiteral("month: the new login failed"));
        saveFormAndPoll();
    }

    // Prints per service, of the services completed before `until`.
    MonthPrints::Tally tallyUntil(const QDateTime &until) const
    {
        return m_prints.tally(
            std::min<qint64>(m_services, std::max<qint64>(0, m_start.secsTo(until) / 30)));
    }

    // Prints the totals; false when the run cannot have measured what it claims.
    bool reportTotals(double wallSeconds)
    {
        const MonthPrints::Tally tally = tallyUntil(m_clock->now());
        const qint64 once = tally.once, twice = tally.twice, never = tally.never;
        printMonthFigure(QStringLiteral("month.services"), double(m_services), "services");
        printMonthFigure(QStringLiteral("month.printed_once"), double(once), "services");
        printMonthFigure(QStringLiteral("month.printed_more_than_once"), double(twice), "services");
        printMonthFigure(QStringLiteral("month.never_printed"), double(never), "services");
        printMonthFigure(QStringLiteral("month.unmatched_jobs"), double(m_prints.unmatchedJobs()),
                         "jobs");
        printMonthFigure(QStringLiteral("month.stops"), double(m_stops), "stops");
        printMonthFigure(QStringLiteral("month.logins_after_401"), double(m_logins), "logins");
        printMonthFigure(QStringLiteral("month.steps_waiting_for_answers"),
                         double(m_stepsWaitingForAnswers), "steps");
        printMonthFigure(QStringLiteral("month.requests_given_up_waiting"),
                         double(m_requestsGivenUpWaiting), "requests");
        for (auto it = m_injected.cbegin(); it != m_injected.cend(); ++it)
            printMonthFigure(QStringLiteral("month.injected.") + it.key(), double(it.value()),
                             "faults");
        for (auto it = m_latestStatuses.cbegin(); it != m_latestStatuses.cend(); ++it)
            printMonthFigure(QStringLiteral("month.latest_status.%1").arg(it.key()),
                             double(it.value()), "answers");
        for (auto it = m_pdfStatuses.cbegin(); it != m_pdfStatuses.cend(); ++it)
            printMonthFigure(QStringLiteral("month.pdf_status.%1").arg(it.key()),
                             double(it.value()), "answers");
        printMonthFigure(QStringLiteral("month.wall_time"), wallSeconds, "s");

        // A run that met none of what it is about measures nothing.
        QStringList missing;
        if (m_services == 0 || m_printing->jobs() == 0)
            missing << QStringLiteral("no service printed");
        if (withStops && m_days >= 2 && m_stops < m_days - 1)
            missing << QStringLiteral("fewer stops than days");
        if (m_days >= 7 && m_logins == 0)
            missing << QStringLiteral("no new sign-in after a lost one");
        if (m_injected.value(QStringLiteral("pdf_500")) == 0 ||
            m_injected.value(QStringLiteral("bad_entry")) == 0)
            missing << QStringLiteral("no PDF failure or bad entry injected");
        if (m_requestsGivenUpWaiting > 0)
            missing << QStringLiteral("virtual time moved while a request was in flight");
        if (m_simulator.failedCalls() > 0)
            missing << QStringLiteral("%1 control calls to the simulator failed")
                           .arg(m_simulator.failedCalls());
        if (!missing.isEmpty())
            printNote(QStringLiteral("month: the run does not measure what it should: ") +
                      missing.join(QStringLiteral("; ")));
        return missing.isEmpty();
    }

    const int m_days;
    const QDateTime m_start;
    std::shared_ptr<FakeClock> m_clock;
    std::shared_ptr<CountingPrinting> m_printing;
    std::shared_ptr<StationDisk> m_disk;
    MonthSimulator m_simulator;
    std::unique_ptr<InProcessStation> m_station;
    EventSettler m_settler;
    const QList<ScheduledFault> m_faults = dailyFaults();
    MonthPrints m_prints;
    std::vector<std::weak_ptr<HomePageService>> m_stoppedServices;
    qint64 m_services = 0;
    QMap<QString, int> m_injected;
    QMap<int, int> m_latestStatuses;
    QMap<int, int> m_pdfStatuses;
    int m_logins = 0;
    int m_stops = 0;
    int m_starts = 1;
    qint64 m_steps = 0;
    qint64 m_stepsWaitingForAnswers = 0;
    qint64 m_requestsGivenUpWaiting = 0;
    bool m_polling = false;
    Stop m_nextStop;
    std::optional<QDateTime> m_stoppedUntil;
    std::optional<QDateTime> m_signInAt;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    quiet = std::chrono::milliseconds(benchArgument(QStringLiteral("quiet-ms"), "1").toInt());
    withStops = benchArgument(QStringLiteral("stops"), QStringLiteral("yes")) != u"no";
    SimulatorProcess simulator(benchArgument(QStringLiteral("simulator")));
    if (!simulator.isRunning()) {
        printNote(QStringLiteral("month: the service simulator did not start (--simulator PATH)"));
        return 1;
    }
    Month month(simulator, benchArgument(QStringLiteral("days"), QStringLiteral("30")).toInt());
    return month.run() ? 0 : 1;
}

// A month of polling on virtual time: 30 days, a service completed every 30 seconds, the service
// simulator over real loopback HTTP in this process, failures on the way (500 answers, dropped
// connections, slow answers, and once a week a lost sign-in followed by a new login). Prints are
// counted per report id at a counting print system; at the end of each virtual day it reports
// the resident memory and the size of the local log's database.
#include "bench_arguments.h"

#include "features/authentication/application/auth_service.h"
#include "features/home/application/timer_controller.h"
#include "features/home/presentation/pages/homepage_controller.h"
#include "pdf_layout.h"
#include "platform/clock/fake_clock.h"
#include "report_pdf.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "counting_printing.h"
#include "event_settler.h"
#include "fake_credential_store.h"
#include "figures_output.h"
#include "in_process_station.h"
#include "process_figures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <deque>
#include <limits>

using namespace std::chrono_literals;

namespace {

const SimulatedAccount account{QStringLiteral("bench"), QStringLiteral("operator"),
                               QStringLiteral("bench-password")};
const QString printerUrl = QStringLiteral("ipp://localhost/printers/Counting");
constexpr qint64 firstReportNumber = 1000000; // above the simulator's own numbering
constexpr size_t recentServicesKept = 10;
// While a print run is under way: short enough that a download, whose answer takes some real
// milliseconds to come back, spans only a few virtual seconds of its one-minute limit.
constexpr auto busyStep = 500ms;
// How long the event loop must have been idle before virtual time moves on: longer than a
// loopback exchange's hop between the HTTP thread and this one.
constexpr auto quiet = 1ms;

// What the service's answers meet on a virtual day: (hour, fault) pairs on the latest-services
// call. A Qt client sends a request again once when its connection closes without an answer.
struct ScheduledFault
{
    int hour;
    const char *kind;
    Fault fault;
};

QList<ScheduledFault> dailyFaults()
{
    Fault serverError;
    serverError.status = 500;
    Fault dropped;
    dropped.drop = true;
    dropped.count = 2;
    Fault slow;
    slow.delay = 400ms;
    return {{3, "500", serverError}, {5, "drop", dropped},     {7, "slow", slow},
            {9, "500", serverError}, {15, "500", serverError}, {17, "drop", dropped},
            {19, "slow", slow},      {21, "500", serverError}};
}

class Month final
{
public:
    explicit Month(int days)
        : m_days(days), m_start(QDate(2024, 5, 1), QTime(0, 0)),
          m_clock(std::make_shared<FakeClock>(m_start)),
          m_printing(std::make_shared<CountingPrinting>(printerUrl))
    {
        setClock(m_clock);
        m_printsOf.assign(size_t(days) * 24 * 120 + 1, 0);
        m_simulator.listen();
        m_simulator.addAccount(account);
        // The nth job at the printer is the nth PDF the service handed out: prints run one after
        // the other, so the order is the same.
        QObject::connect(&m_simulator, &ServiceSimulator::requestRecorded,
                         [this](const RecordedRequest &request) { recorded(request); });
        m_printing->onSubmit = [this](const PrintJobRequest &) {
            if (m_servedPdfs.empty()) {
                ++m_unmatchedJobs;
                return;
            }
            countPrint(m_servedPdfs.front());
            m_servedPdfs.pop_front();
        };
        handOutOnePdf();
        m_station = std::make_unique<InProcessStation>(
            m_simulator.baseUrl(), m_simulator.issueToken(), printerUrl, m_printing);
    }

    void run()
    {
        startPolling();
        QElapsedTimer wall;
        wall.start();
        const QDateTime end = m_start.addDays(m_days);
        int lastHour = -1;
        while (m_clock->now() < end) {
            const QDateTime now = m_clock->now();
            const int hour = int(m_start.secsTo(now) / 3600);
            if (hour != lastHour) {
                lastHour = hour;
                onNewHour(hour);
            }
            QDateTime target = isBusy() ? now.addMSecs(busyStep.count()) : nextTick();
            target = std::min(target, m_start.addSecs(qint64(hour + 1) * 3600));
            if (target <= now)
                target = now.addSecs(1);
            completeServicesUntil(target);
            ++m_steps;
            m_clock->advance(std::chrono::milliseconds(now.msecsTo(target)));
            m_settler.settle(quiet);
            flushZeroWaits();
            if (m_polling && !m_station->ref().read(serviceStartedProvider))
                signInAgain();
        }
        m_settler.settle(50ms);
        endOfDay(m_days);
        reportTotals(wall.elapsed() / 1000.0);
    }

private:
    // Rendering a report's PDF costs the simulator about 100 ms (perf: FreeType and Qt's font
    // engine embedding the CJK font), which would make the month last hours: one PDF, rendered
    // once, answers every PDF request through the simulator's answer override. The request is
    // still checked for its route and recorded with its report's path.
    void handOutOnePdf()
    {
        if (m_samplePdf.isEmpty()) {
            SimulatedReport sample;
            sample.id = QStringLiteral("sample");
            sample.end = m_start.addDays(-1); // outside every window the station asks for
            m_samplePdf = renderReportPdf(m_simulator.addReport(sample), PdfLayout{});
        }
        Fault pdf;
        pdf.status = 200;
        pdf.body = m_samplePdf;
        pdf.contentType = QByteArrayLiteral("application/pdf");
        pdf.count = std::numeric_limits<int>::max();
        m_simulator.injectFault(SimulatedRoute::Pdf, pdf);
    }

    // A print run is under way: it waits on virtual time (the status looks, the pause after a
    // job) between its downloads, so time moves in short steps. Otherwise time jumps to the
    // next tick; limits that are still armed after their work ended do not hold it back.
    bool isBusy()
    {
        return m_station->ref().read(isPrintingBoolProvider) ||
               m_station->ref().read(showAnimationProvider);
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
            m_settler.settle(quiet);
        }
    }

    QDateTime nextTick()
    {
        const auto timer = m_station->ref().read(timerControllerProvider);
        if (!timer->isRunning() || !timer->startTime())
            return m_clock->now().addSecs(1);
        return timer->startTime()->addSecs(TimerController::period.count());
    }

    void completeServicesUntil(const QDateTime &until)
    {
        while (m_nextServiceEnd <= until) {
            SimulatedReport report;
            report.end = m_nextServiceEnd;
            report.durationMinutes = 45;
            report.id = QString::number(firstReportNumber + m_services);
            m_simulator.addReport(report);
            m_recentServices.push_back(report);
            if (m_recentServices.size() > recentServicesKept)
                m_recentServices.pop_front();
            ++m_services;
            m_nextServiceEnd = m_nextServiceEnd.addSecs(30);
        }
    }

    void countPrint(const QString &id)
    {
        const qint64 index = id.toLongLong() - firstReportNumber;
        if (index < 0 || index >= qint64(m_printsOf.size())) {
            ++m_unmatchedJobs;
            return;
        }
        m_printsOf[index] = quint8(std::min(m_printsOf[index] + 1, 255));
    }

    void recorded(const RecordedRequest &request)
    {
        if (request.route == SimulatedRoute::Pdf && request.status == 200)
            m_servedPdfs.push_back(request.path.section(QLatin1Char('/'), 2, 2));
        if (request.route == SimulatedRoute::Latest)
            ++m_latestStatuses[request.status];
    }

    void onNewHour(int hour)
    {
        m_simulator.clearRequests(); // the simulator's log is not the station's memory
        const int day = hour / 24;
        if (hour > 0 && hour % 24 == 0)
            endOfDay(day);
        for (const ScheduledFault &scheduled : m_faults) {
            if (scheduled.hour == hour % 24) {
                m_simulator.injectFault(SimulatedRoute::Latest, scheduled.fault);
                ++m_injected[QString::fromLatin1(scheduled.kind)];
            }
        }
        // Once a week the service stops accepting the station's sign-in.
        if (hour % (24 * 7) == 24 * 7 - 12) {
            m_simulator.revokeAllTokens();
            ++m_injected[QStringLiteral("401")];
        }
    }

    void endOfDay(int day)
    {
        // What the simulator holds is the service's memory, not the station's: it forgets the
        // day's reports (keeping the last few, which the next fetches still reach) and the
        // station's sign-in is carried over to it.
        const bool signedIn =
            m_station->credentials().items.contains(QStringLiteral("personal_token"));
        m_simulator.reset();
        handOutOnePdf();
        for (const SimulatedReport &report : m_recentServices)
            m_simulator.addReport(report);
        if (signedIn)
            m_station->credentials().items.insert(QStringLiteral("personal_token"),
                                                  m_simulator.issueToken());
        m_station->forgetStoreOperations();
        printFigure(QStringLiteral("month.rss.day%1").arg(day, 2, 10, QLatin1Char('0')),
                    process_figures::residentKiB() / 1024.0, "MiB");
        printFigure(QStringLiteral("month.log_db.day%1").arg(day, 2, 10, QLatin1Char('0')),
                    QFileInfo(m_station->logDatabasePath()).size() / 1024.0, "KiB");
        printNote(QStringLiteral("month: day %1 done, %2 services, %3 jobs, %4 steps of virtual "
                                 "time, %5 quiet windows, %6 events")
                      .arg(day)
                      .arg(m_services)
                      .arg(m_printing->jobs())
                      .arg(m_steps)
                      .arg(m_settler.quietWindows())
                      .arg(m_settler.deliveredEvents()));
    }

    void startPolling()
    {
        auto controller = m_station->ref().read(homePageControllerProvider);
        awaitOutcome(controller->savePrintingParameters(
            QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("7"),
            printerUrl, QStringLiteral("0"), QStringLiteral("100"), 0));
        controller->initTimer();
        m_settler.settle(quiet);
        m_polling = true;
    }

    // The login screen ends the poll; the operator signs in again and saves the settings form.
    void signInAgain()
    {
        m_station->ref().read(timerControllerProvider)->stop();
        m_polling = false;
        ++m_logins;
        const auto failure =
            awaitOutcome(m_station->ref()
                             .read(authServiceProvider)
                             ->logIn(account.companyId, account.userId, account.password));
        if (failure.value && *failure.value)
            printNote(QStringLiteral("month: the new login failed"));
        startPolling();
    }

    void reportTotals(double wallSeconds)
    {
        qint64 once = 0, twice = 0, never = 0;
        for (qint64 i = 0; i < m_services; ++i) {
            const quint8 prints = m_printsOf[size_t(i)];
            once += prints == 1;
            twice += prints > 1;
            never += prints == 0;
        }
        printFigure(QStringLiteral("month.services"), double(m_services), "services");
        printFigure(QStringLiteral("month.printed_once"), double(once), "services");
        printFigure(QStringLiteral("month.printed_more_than_once"), double(twice), "services");
        printFigure(QStringLiteral("month.never_printed"), double(never), "services");
        printFigure(QStringLiteral("month.unmatched_jobs"), double(m_unmatchedJobs), "jobs");
        printFigure(QStringLiteral("month.logins_after_401"), double(m_logins), "logins");
        for (auto it = m_injected.cbegin(); it != m_injected.cend(); ++it)
            printFigure(QStringLiteral("month.injected.") + it.key(), double(it.value()), "faults");
        for (auto it = m_latestStatuses.cbegin(); it != m_latestStatuses.cend(); ++it)
            printFigure(QStringLiteral("month.latest_status.%1").arg(it.key()), double(it.value()),
                        "answers");
        printFigure(QStringLiteral("month.wall_time"), wallSeconds, "s");
    }

    const int m_days;
    const QDateTime m_start;
    std::shared_ptr<FakeClock> m_clock;
    std::shared_ptr<CountingPrinting> m_printing;
    ServiceSimulator m_simulator;
    std::unique_ptr<InProcessStation> m_station;
    EventSettler m_settler;
    const QList<ScheduledFault> m_faults = dailyFaults();
    QDateTime m_nextServiceEnd = m_start.addSecs(30);
    // Jobs that reached the printer, by report number: a flat array, so the bench's own
    // bookkeeping does not grow over the month and blur the station's memory figures.
    std::vector<quint8> m_printsOf;
    qint64 m_services = 0;
    std::deque<SimulatedReport> m_recentServices;
    std::deque<QString> m_servedPdfs;
    QMap<QString, int> m_injected;
    QMap<int, int> m_latestStatuses;
    qint64 m_unmatchedJobs = 0;
    int m_logins = 0;
    qint64 m_steps = 0;
    bool m_polling = false;
    QByteArray m_samplePdf;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Month month(benchArgument(QStringLiteral("days"), QStringLiteral("30")).toInt());
    month.run();
    return 0;
}

// From a poll tick to paper: the station's tick (network check, fetch, admission, PDF download,
// direct print on the virtual printer's CUPS queue) against a shell pipeline that downloads the
// same PDF with curl (same headers) and prints it with lp on the same queue. The time ends when
// the virtual printer has completed the job. For the largest PDF it also measures the station's
// peak resident memory during the tick above its resident memory before it.
#include "bench_arguments.h"

#include "core/features/home/application/timer_controller.h"
#include "core/features/home/presentation/pages/homepage_controller.h"

#include "await_outcome.h"
#include "bench_check.h"
#include "figures_output.h"
#include "in_process_station.h"
#include "job_log_watch.h"
#include "process_figures.h"
#include "simulator_process.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

void waitReal(milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

constexpr auto jobLimit = 180s;
// The station's PDF query with its default settings and report type 0.
const QString defaultPdfQuery =
    QStringLiteral("?top=5&bottom=0&left=10&right=7&scale=1.0&type=digitacho");

double millisecondsBetween(steady_clock::time_point from, steady_clock::time_point to)
{
    return duration<double, std::milli>(to - from).count();
}

QString sizeName(qint64 bytes)
{
    return bytes >= 1000000 ? QStringLiteral("%1MB").arg(bytes / 1000000)
                            : QStringLiteral("%1KB").arg(bytes / 1000);
}

// The report the service completes just now, as the latest-services call will list it.
QJsonObject completeService(SimulatorProcess &simulator)
{
    return simulator.addReports(QJsonDocument(QJsonArray{QJsonObject{}}))
        .array()
        .first()
        .toObject();
}

class TickToPaper
{
public:
    TickToPaper(SimulatorProcess &simulator, const QString &token)
        : m_simulator(simulator),
          m_station(simulator.baseUrl(), token, qEnvironmentVariable("TARV_TEST_PRINTER_URL")),
          m_jobs(qEnvironmentVariable("TARV_TEST_PRINTER_JOBLOG"))
    {
        // curl reads the headers from a file: the token stays off command lines.
        QFile headers(m_dir.filePath(QStringLiteral("headers")));
        headers.open(QIODevice::WriteOnly);
        headers.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        headers.write(QByteArray("Authorization: Bearer ") + token.toUtf8() +
                      "\nContent-Language: ja\nContent-Type: application/json\n"
                      "Accept: application/json\nngrok-skip-browser-warning: true\n");
    }

    // Milliseconds from the tick's start to the completed job; peak memory above the resident
    // memory before the tick in `peakAboveIdleKiB`.
    std::optional<double> stationTick(qint64 *idleKiB = nullptr, qint64 *peakAboveIdleKiB = nullptr)
    {
        completeService(m_simulator);
        const qint64 before = m_jobs.completedJobs();
        process_figures::resetPeak();
        const qint64 idle = process_figures::residentKiB();
        const auto started = steady_clock::now();
        auto tick = m_station.ref().read(homePageControllerProvider)->checkServer();
        const auto printed = m_jobs.waitForJobs(before + 1, jobLimit);
        awaitOutcome(std::move(tick)); // the print step's pause after the job
        m_station.ref().read(timerControllerProvider)->stop();
        if (idleKiB)
            *idleKiB = idle;
        if (peakAboveIdleKiB)
            *peakAboveIdleKiB = process_figures::peakResidentKiB() - idle;
        if (!printed)
            return std::nullopt;
        return millisecondsBetween(started, *printed);
    }

    // The print server completes jobs in steps of about a second: a job sent right after another
    // waits for the next step, one sent to an idle server does not. Each timed job waits until
    // the queue is empty and then a little more than one step, so that both paths meet the
    // server in the same state.
    void waitForIdleQueue()
    {
        for (int look = 0; look < 300; ++look) {
            QProcess lpstat;
            lpstat.start(QStringLiteral("lpstat"),
                         {QStringLiteral("-h"), qEnvironmentVariable("CUPS_SERVER"),
                          QStringLiteral("-o"), qEnvironmentVariable("TARV_TEST_PRINTER_NAME")});
            lpstat.waitForFinished(10000);
            if (lpstat.exitCode() == 0 && lpstat.readAllStandardOutput().trimmed().isEmpty())
                break;
            waitReal(100ms);
        }
        waitReal(1500ms);
    }

    std::optional<double> shellPipeline()
    {
        const QJsonObject report = completeService(m_simulator);
        const QString url = report.value(QStringLiteral("url")).toString() + defaultPdfQuery;
        const qint64 before = m_jobs.completedJobs();
        QProcess pipeline;
        pipeline.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pipeline.setStandardOutputFile(QProcess::nullDevice());
        const QString script =
            QStringLiteral("curl -sSf -H @\"$1\" -o \"$2\" \"$3\" && "
                           "lp -h \"$CUPS_SERVER\" -d \"$TARV_TEST_PRINTER_NAME\" -t Document "
                           "-o media=iso_a4_210x297mm -o orientation-requested=4 \"$2\"");
        const auto started = steady_clock::now();
        pipeline.start(QStringLiteral("bash"),
                       {QStringLiteral("-c"), script, QStringLiteral("pipeline"),
                        m_dir.filePath(QStringLiteral("headers")),
                        m_dir.filePath(QStringLiteral("report.pdf")), url});
        const auto printed = m_jobs.waitForJobs(before + 1, jobLimit);
        pipeline.waitForFinished(int(duration_cast<milliseconds>(jobLimit).count()));
        if (!printed || pipeline.exitCode() != 0)
            return std::nullopt;
        return millisecondsBetween(started, *printed);
    }

private:
    SimulatorProcess &m_simulator;
    QTemporaryDir m_dir;
    InProcessStation m_station;
    JobLogWatch m_jobs;
};

int tickToPaper()
{
    const int runs = benchArgument(QStringLiteral("runs"), QStringLiteral("5")).toInt();
    QList<qint64> sizes;
    for (const QString &size :
         benchArgument(QStringLiteral("sizes"), QStringLiteral("100000,1000000,20000000"))
             .split(u','))
        sizes.append(size.toLongLong());
    const qint64 largest = *std::max_element(sizes.begin(), sizes.end());

    SimulatorProcess simulator(benchArgument(QStringLiteral("simulator")));
    require(simulator.isRunning(), QStringLiteral("the service simulator did not start"));
    TickToPaper bench(simulator, simulator.issueToken());

    // Memory per PDF: one size in a process of its own, after one small print (first connections,
    // threads), so that nothing larger printed earlier is counted in the memory before.
    if (const QString only = benchArgument(QStringLiteral("memory-size")); !only.isEmpty()) {
        simulator.setPdfSize(sizes.first());
        require(bench.stationTick().has_value(),
                QStringLiteral("pdf_memory: the warm-up job never reached the printer"));
        const qint64 size = only.toLongLong();
        simulator.setPdfSize(size);
        qint64 beforeKiB = 0, peakAboveKiB = 0;
        require(
            bench.stationTick(&beforeKiB, &peakAboveKiB).has_value(),
            QStringLiteral("pdf_memory: the %1 job never reached the printer").arg(sizeName(size)));
        const qint64 afterKiB = process_figures::residentKiB();
        printFigure(QStringLiteral("pdf_memory.peak_above_before.") + sizeName(size),
                    peakAboveKiB / 1024.0, "MiB");
        printFigure(QStringLiteral("pdf_memory.after_above_before.") + sizeName(size),
                    (afterKiB - beforeKiB) / 1024.0, "MiB");
        return 0;
    }

    // One of each first: the first connections to the print system and the server are not timed.
    simulator.setPdfSize(sizes.first());
    require(bench.stationTick().has_value(),
            QStringLiteral("tick_to_paper: the station's warm-up job never reached the printer"));
    require(bench.shellPipeline().has_value(),
            QStringLiteral("tick_to_paper: the pipeline's warm-up job never reached the printer"));
    for (const qint64 size : sizes) {
        simulator.setPdfSize(size);
        const QString name = sizeName(size);
        for (int run = 0; run < runs; ++run) {
            qint64 idleKiB = 0, peakAboveIdleKiB = 0;
            std::optional<double> stationMs, shellMs;
            // Alternate who goes first, so neither always meets a warmer print system.
            for (int turn = 0; turn < 2; ++turn) {
                bench.waitForIdleQueue();
                if ((turn + run) % 2 == 0) {
                    stationMs = bench.stationTick(&idleKiB, &peakAboveIdleKiB);
                    require(stationMs.has_value(),
                            QStringLiteral("tick_to_paper: the station's %1 job never reached "
                                           "the printer")
                                .arg(name));
                    printFigure(QStringLiteral("tick_to_paper.station.") + name, *stationMs, "ms");
                } else {
                    shellMs = bench.shellPipeline();
                    require(shellMs.has_value(),
                            QStringLiteral("tick_to_paper: the pipeline's %1 job never reached "
                                           "the printer")
                                .arg(name));
                    printFigure(QStringLiteral("tick_to_paper.shell.") + name, *shellMs, "ms");
                }
            }
            // The pair's own ratio: both met an idle server within a second of each other.
            if (*shellMs > 0)
                printFigure(QStringLiteral("tick_to_paper.pair_ratio.") + name,
                            *stationMs / *shellMs, "x");
            if (size == largest) {
                printFigure(QStringLiteral("pdf_memory.idle_rss"), idleKiB / 1024.0, "MiB");
                printFigure(QStringLiteral("pdf_memory.peak_above_idle.") + name,
                            peakAboveIdleKiB / 1024.0, "MiB");
            }
            printNote(QStringLiteral("tick_to_paper: %1 run %2 of %3 done")
                          .arg(name)
                          .arg(run + 1)
                          .arg(runs));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return runBench(QStringLiteral("tick_to_paper"), tickToPaper);
}

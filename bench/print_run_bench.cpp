// The UI thread during a run of prints: one poll tick that fetches, admits, downloads and prints
// ten new reports, with the station's state file and preference file on disk, as a station keeps
// them. Measures the longest stall of the UI thread over the whole tick (a 1 ms probe timer). The
// print system completes each job at once, so what is measured is the station's own work and its
// durable writes. Run with the slow-sync library preloaded (each fsync 50 ms longer), its figures
// are named print_run.slow_fsync.*.
#include "bench_arguments.h"

#include "core/features/home/application/timer_controller.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/storage/disk_writer.h"

#include "await_outcome.h"
#include "bench_check.h"
#include "counting_printing.h"
#include "figures_output.h"
#include "in_process_station.h"
#include "simulator_process.h"
#include "slowed_syncs.h"
#include "ui_stall_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr int reportsInRun = 10;
const QString printerUrl = QStringLiteral("ipp://localhost/printers/Counting");

int printRun()
{
    const QString prefix = stallFigurePrefix(QStringLiteral("print_run"));
    SimulatorProcess simulator(benchArgument(QStringLiteral("simulator")));
    require(simulator.isRunning(), QStringLiteral("the service simulator did not start"));
    auto printing = std::make_shared<CountingPrinting>(printerUrl);
    InProcessStation station(simulator.baseUrl(), simulator.issueToken(), printerUrl, printing,
                             PreferenceStore::OnDisk);
    requireOnDisk(station.folder());
    auto controller = station.ref().read(homePageControllerProvider);

    // The first tick of a process opens the state file and begins the run: not measured here.
    require(!awaitOutcome(controller->checkServer()).failed(),
            QStringLiteral("the first tick, of an empty answer, failed"));

    QJsonArray reports;
    for (int i = 0; i < reportsInRun; ++i)
        reports.append(QJsonObject{});
    require(simulator.addReports(QJsonDocument(reports)).array().size() == reportsInRun,
            QStringLiteral("the simulator did not take the %1 reports").arg(reportsInRun));
    const auto syncsBefore = slowedSyncs();
    const qint64 jobsBefore = printing->jobs();
    UiStallProbe probe;
    QElapsedTimer tickTime;
    probe.start();
    tickTime.start();
    const auto tick = awaitOutcome(controller->checkServer());
    const double tickMs = tickTime.nsecsElapsed() / 1e6;
    probe.stop();
    station.ref().read(timerControllerProvider)->stop();
    require(!tick.failed(), QStringLiteral("the tick failed: ") + tick.error.value_or(QString()));
    const qint64 printed = printing->jobs() - jobsBefore;
    require(printed == reportsInRun,
            QStringLiteral("%1 of %2 reports reached the printer").arg(printed).arg(reportsInRun));
    printFigure(prefix + QStringLiteral(".longest_ui_stall"), probe.longestGapMs(), "ms");
    printFigure(prefix + QStringLiteral(".tick_ms"), tickMs, "ms");
    printFigure(prefix + QStringLiteral(".printed"), double(printed), "reports");
    // The durable writes go on on the disk writer's thread after the UI thread is done: they are
    // counted once every job handed to the writer so far has ended.
    DiskWriter::shared()->run<void>([] {}).waitForFinished();
    if (const auto syncs = slowedSyncs()) {
        require(syncs->calls > syncsBefore->calls,
                QStringLiteral("no fsync was slowed during the prints: nothing was written "
                               "durably"));
        printFigure(prefix + QStringLiteral(".slowed_syncs"),
                    double(syncs->calls - syncsBefore->calls), "calls");
        printFigure(prefix + QStringLiteral(".slowed_syncs_on_ui_thread"),
                    double(syncs->onMainThread - syncsBefore->onMainThread), "calls");
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return runBench(QStringLiteral("print_run"), printRun);
}

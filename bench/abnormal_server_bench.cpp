// An abnormal server: one answer that lists 5000 new reports, met by a station whose set of
// received ids already holds one million. Measures the longest stall of the UI thread during the
// fetch and admission (a 1 ms probe timer), the memory of the million ids, and the admission's
// cost per report for growing batches (it must stay linear). The station keeps its state file and
// its preference file on disk, as a station does; run with the slow-sync library preloaded, its
// stall figures are named abnormal_server.slow_fsync.* and the admission costs are left out.
#include "bench_arguments.h"

#include "core/features/home/application/homepage_service.h"
#include "core/features/home/engine/report_admission.h"
#include "core/platform/storage/disk_writer.h"

#include "await_outcome.h"
#include "bench_check.h"
#include "figures_output.h"
#include "in_process_station.h"
#include "process_figures.h"
#include "simulator_process.h"
#include "slowed_syncs.h"
#include "ui_stall_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr int millionIds = 1000000;
constexpr int abnormalBatch = 5000;

QList<Report> reportsWithIds(const QString &prefix, int count)
{
    QList<Report> reports;
    reports.reserve(count);
    for (int i = 0; i < count; ++i) {
        QJsonObject json{{QStringLiteral("id"), QString(prefix + QString::number(i))},
                         {QStringLiteral("duration"), 42},
                         {QStringLiteral("car_number"), QStringLiteral("品川 300 あ 12-34")},
                         {QStringLiteral("driver_name"), QStringLiteral("山田　太郎")}};
        reports.append(Report::fromJson(json));
    }
    return reports;
}

// Microseconds per report of one admission of `count` new reports into `received`.
double admissionMicrosecondsPerReport(ReceivedReportIds &received, const QString &prefix, int count)
{
    const QList<Report> listed = reportsWithIds(prefix + QStringLiteral("listed-"), 49);
    const QList<Report> batch = reportsWithIds(prefix, count);
    QElapsedTimer timer;
    timer.start();
    const Admission admission = admitBatch(listed, batch, received);
    const double micros = timer.nsecsElapsed() / 1000.0;
    require(admission.newReports.size() == count,
            QStringLiteral("admission kept %1 of %2 new reports")
                .arg(admission.newReports.size())
                .arg(count));
    return micros / count;
}

int abnormalServer()
{
    const QString prefix = stallFigurePrefix(QStringLiteral("abnormal_server"));
    const auto figure = [&](const QString &name, double value, const QString &unit) {
        printFigure(prefix + u'.' + name, value, unit);
    };
    SimulatorProcess simulator(benchArgument(QStringLiteral("simulator")));
    require(simulator.isRunning(), QStringLiteral("the service simulator did not start"));
    InProcessStation station(simulator.baseUrl(), simulator.issueToken(),
                             QStringLiteral("ipp://localhost/printers/Counting"), nullptr,
                             PreferenceStore::OnDisk);
    requireOnDisk(station.folder());

    // A station that gathered a million ids has run for a long time: its state file is open and
    // its run begun. The first fetch of a process does that, and is not what is measured here.
    // Its stall is reported on its own: once per start, whatever the answer.
    UiStallProbe firstFetchProbe;
    firstFetchProbe.start();
    require(awaitOutcome(station.ref().read(homePageServiceProvider)->engine()->fetch())
                .value.has_value(),
            QStringLiteral("the first fetch, of an empty answer, failed"));
    firstFetchProbe.stop();
    figure(QStringLiteral("first_fetch_ui_stall"), firstFetchProbe.longestGapMs(), "ms");

    // The million ids a long run would have gathered, and what they cost.
    const qint64 before = process_figures::residentKiB();
    ReceivedReportIds &received = receivedReportIds();
    for (int i = 0; i < millionIds; ++i)
        received.insert(QStringLiteral("H-%1").arg(i, 7, 10, QLatin1Char('0')));
    figure(QStringLiteral("million_ids_rss"), (process_figures::residentKiB() - before) / 1024.0,
           "MiB");

    // One answer with 5000 new reports.
    QJsonArray reports;
    for (int i = 0; i < abnormalBatch; ++i)
        reports.append(QJsonObject{});
    require(simulator.addReports(QJsonDocument(reports)).array().size() == abnormalBatch,
            QStringLiteral("the simulator did not take the %1 reports").arg(abnormalBatch));
    const auto syncsBefore = slowedSyncs();
    UiStallProbe probe;
    QElapsedTimer fetchTime;
    probe.start();
    fetchTime.start();
    const auto fetched =
        awaitOutcome(station.ref().read(homePageServiceProvider)->engine()->fetch());
    const double fetchMs = fetchTime.nsecsElapsed() / 1e6;
    probe.stop();
    require(fetched.value.has_value(), QStringLiteral("the fetch of %1 reports failed: %2")
                                           .arg(abnormalBatch)
                                           .arg(fetched.error.value_or(QString())));
    require(fetched.value->size() == abnormalBatch,
            QStringLiteral("the fetch admitted %1 of %2 new reports")
                .arg(fetched.value->size())
                .arg(abnormalBatch));
    figure(QStringLiteral("fetch_5000_ms"), fetchMs, "ms");
    figure(QStringLiteral("longest_ui_stall"), probe.longestGapMs(), "ms");
    figure(QStringLiteral("admitted"), double(fetched.value->size()), "reports");
    figure(QStringLiteral("listed"), double(station.ref().read(reportListProvider).size()),
           "reports");
    // The durable writes go on on the disk writer's thread after the UI thread is done: they are
    // counted once every job handed to the writer so far has ended.
    DiskWriter::shared()->run<void>([] {}).waitForFinished();
    if (const auto syncs = slowedSyncs()) {
        require(
            syncs->calls > syncsBefore->calls,
            QStringLiteral("no fsync was slowed during the fetch: nothing was written durably"));
        figure(QStringLiteral("slowed_syncs"), double(syncs->calls - syncsBefore->calls), "calls");
        figure(QStringLiteral("slowed_syncs_on_ui_thread"),
               double(syncs->onMainThread - syncsBefore->onMainThread), "calls");
        return 0; // the admission's cost does not depend on the disk
    }

    // Admission cost per report: flat over batch sizes, and the same with an empty set.
    ReceivedReportIds empty;
    figure(QStringLiteral("admission_us_per_report.empty_set.5000"),
           admissionMicrosecondsPerReport(empty, QStringLiteral("E-"), 5000), "us");
    for (const int count : {1000, 5000, 20000, 100000})
        figure(QStringLiteral("admission_us_per_report.million_set.%1").arg(count),
               admissionMicrosecondsPerReport(received, QStringLiteral("N%1-").arg(count), count),
               "us");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return runBench(QStringLiteral("abnormal_server"), abnormalServer);
}

// An abnormal server: one answer that lists 5000 new reports, met by a station whose set of
// received ids already holds one million. Measures the longest stall of the UI thread during the
// fetch and admission (a 1 ms probe timer), the memory of the million ids, and the admission's
// cost per report for growing batches (it must stay linear).
#include "bench_arguments.h"

#include "features/home/application/report_admission.h"
#include "features/home/presentation/pages/homepage_controller.h"

#include "await_outcome.h"
#include "figures_output.h"
#include "in_process_station.h"
#include "process_figures.h"
#include "simulator_process.h"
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
    if (admission.newReports.size() != count)
        printNote(QStringLiteral("abnormal_server: admission kept %1 of %2 new reports")
                      .arg(admission.newReports.size())
                      .arg(count));
    return micros / count;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    SimulatorProcess simulator(benchArgument(QStringLiteral("simulator")));
    if (!simulator.isRunning())
        return 1;
    InProcessStation station(simulator.baseUrl(), simulator.issueToken(),
                             QStringLiteral("ipp://localhost/printers/Counting"));

    // A station that gathered a million ids has run for a long time: its state file is open and
    // its run begun. The first fetch of a process does that, and is not what is measured here.
    // Its stall is reported on its own: once per start, whatever the answer.
    UiStallProbe firstFetchProbe;
    firstFetchProbe.start();
    if (!awaitOutcome(station.ref().read(homePageControllerProvider)->fetchReports()).value) {
        qCritical("The first fetch, of an empty answer, failed");
        return 1;
    }
    firstFetchProbe.stop();
    printFigure(QStringLiteral("abnormal_server.first_fetch_ui_stall"),
                firstFetchProbe.longestGapMs(), "ms");

    // The million ids a long run would have gathered, and what they cost.
    const qint64 before = process_figures::residentKiB();
    ReceivedReportIds &received = receivedReportIds();
    for (int i = 0; i < millionIds; ++i)
        received.insert(QStringLiteral("H-%1").arg(i, 7, 10, QLatin1Char('0')));
    printFigure(QStringLiteral("abnormal_server.million_ids_rss"),
                (process_figures::residentKiB() - before) / 1024.0, "MiB");

    // One answer with 5000 new reports.
    QJsonArray reports;
    for (int i = 0; i < abnormalBatch; ++i)
        reports.append(QJsonObject{});
    simulator.addReports(QJsonDocument(reports));
    UiStallProbe probe;
    QElapsedTimer fetchTime;
    probe.start();
    fetchTime.start();
    const auto fetched =
        awaitOutcome(station.ref().read(homePageControllerProvider)->fetchReports());
    const double fetchMs = fetchTime.nsecsElapsed() / 1e6;
    probe.stop();
    printFigure(QStringLiteral("abnormal_server.fetch_5000_ms"), fetchMs, "ms");
    printFigure(QStringLiteral("abnormal_server.longest_ui_stall"), probe.longestGapMs(), "ms");
    const qsizetype admitted = fetched.value ? fetched.value->size() : -1;
    printFigure(QStringLiteral("abnormal_server.admitted"), double(admitted), "reports");
    printFigure(QStringLiteral("abnormal_server.listed"),
                double(station.ref().read(reportListProvider).size()), "reports");

    // Admission cost per report: flat over batch sizes, and the same with an empty set.
    ReceivedReportIds empty;
    printFigure(QStringLiteral("abnormal_server.admission_us_per_report.empty_set.5000"),
                admissionMicrosecondsPerReport(empty, QStringLiteral("E-"), 5000), "us");
    for (const int count : {1000, 5000, 20000, 100000})
        printFigure(
            QStringLiteral("abnormal_server.admission_us_per_report.million_set.%1").arg(count),
            admissionMicrosecondsPerReport(received, QStringLiteral("N%1-").arg(count), count),
            "us");
    return 0;
}

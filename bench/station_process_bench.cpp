// The station as a program, under the display bench/run gives it (Xvfb), against the smallest Qt
// Widgets program that opens the same window:
//   cold-start  time from process start to the first frame of its first screen (and to the login
//               screen)
//   footprint   resident and private memory once signed in with 49 reports listed and idle for a
//               minute, and the CPU it uses over five idle minutes of polling with nothing new
//               (in each run);
//               for reference, the window that draws Japanese text and the station with one report
// This program links none of the station's libraries (the sign-in is a program of its own): a
// library page mapped by two processes is private to neither, so a benchmark that mapped them
// would hide them from the station's private memory.
#include "bench_arguments.h"

#include "bench_check.h"
#include "figures_output.h"
#include "idle_cpu_meter.h"
#include "job_log_watch.h"
#include "process_figures.h"
#include "simulator_process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr int listedReports = 49;
const QString companyId = QStringLiteral("bench");
const QString userId = QStringLiteral("operator");
const QString password = QStringLiteral("bench-password");

void waitReal(milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// A program of the benchmark, ended by its own PID when this goes.
class Program final
{
public:
    explicit Program(const QString &path, bool probe, const QStringList &arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (probe)
            environment.insert(QStringLiteral("TARV_FIRST_FRAME_PROBE"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        started = steady_clock::now();
        m_process.start(path, arguments);
    }
    ~Program()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    qint64 pid() const { return m_process.processId(); }

    // "running", or how it ended.
    QString state() const
    {
        if (m_process.state() == QProcess::Running)
            return QStringLiteral("running");
        return m_process.exitStatus() == QProcess::CrashExit
                   ? QStringLiteral("killed or crashed")
                   : QStringLiteral("exited with status %1").arg(m_process.exitCode());
    }

    // Throws BenchFailure unless the program still runs; `what` names it.
    void requireRunning(const QString &what) const
    {
        require(m_process.state() == QProcess::Running,
                QStringLiteral("%1 is not running (%2)").arg(what, state()));
        process_figures::requireAlive(pid(), what);
    }

    // The probe's moment for `what` ("any" or a class name), read from the program's output.
    std::optional<steady_clock::time_point> firstPaintOf(const QByteArray &what, milliseconds limit)
    {
        if (!readUntil([&] { return m_paints.contains(what); }, limit))
            return std::nullopt;
        return steady_clock::time_point(nanoseconds(m_paints.value(what)));
    }

    // The probe's moment of the first frame that shows what the window holds, and the text of the
    // first label with text in it (empty if none).
    std::optional<std::pair<steady_clock::time_point, QString>> firstContent(milliseconds limit)
    {
        if (!readUntil([&] { return m_content.has_value(); }, limit))
            return std::nullopt;
        return m_content;
    }

    // Shared libraries loaded at the probe's moment `when` ("any" or "content"), once the probe has
    // said (it says so just after that moment).
    std::optional<int> loadedLibraries(const QByteArray &when, milliseconds limit)
    {
        readUntil([&] { return m_loadedLibraries.contains(when); }, limit);
        if (!m_loadedLibraries.contains(when))
            return std::nullopt;
        return m_loadedLibraries.value(when);
    }

    steady_clock::time_point started;

private:
    // Reads the probe's lines until `done` holds; whether it did within `limit`.
    template <class Done> bool readUntil(Done done, milliseconds limit)
    {
        const auto deadline = steady_clock::now() + limit;
        while (steady_clock::now() < deadline) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                const QList<QByteArray> words = line.split(' ');
                if (words.size() == 3 && words.at(0) == "first-paint")
                    m_paints.insert(words.at(1), words.at(2).toLongLong());
                if (words.size() >= 2 && words.at(0) == "first-content") {
                    const qsizetype textAt = words.at(0).size() + words.at(1).size() + 2;
                    m_content.emplace(
                        steady_clock::time_point(nanoseconds(words.at(1).toLongLong())),
                        QString::fromUtf8(line.mid(textAt)));
                }
                if (words.size() == 3 && words.at(0) == "loaded-libraries")
                    m_loadedLibraries.insert(words.at(1), words.at(2).toInt());
            }
            if (done())
                return true;
            if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
                break;
        }
        return done();
    }

    QHash<QByteArray, int> m_loadedLibraries;
    QProcess m_process;
    QHash<QByteArray, qint64> m_paints;
    std::optional<std::pair<steady_clock::time_point, QString>> m_content;
};

double millisecondsBetween(steady_clock::time_point from, steady_clock::time_point to)
{
    return duration<double, std::milli>(to - from).count();
}

// What a start shows its user first, and the shared libraries loaded at that moment: for the
// station and the text-drawing window the first frame that shows what the window holds (its first
// screen), with the text of its first label; for the empty window, which holds nothing, its first
// frame.
struct FirstFrame
{
    double milliseconds = 0;
    int libraries = 0;
    QString text;
};

FirstFrame firstFrame(Program &program, const QString &name, bool holdsAScreen)
{
    FirstFrame frame;
    steady_clock::time_point at;
    if (holdsAScreen) {
        const auto content = program.firstContent(20s);
        require(content.has_value(),
                QStringLiteral("the %1 painted no first screen within 20 s (%2)")
                    .arg(name, program.state()));
        at = content->first;
        frame.text = content->second;
    } else {
        const auto any = program.firstPaintOf("any", 20s);
        require(
            any.has_value(),
            QStringLiteral("the %1 painted no frame within 20 s (%2)").arg(name, program.state()));
        at = *any;
    }
    const auto libraries = program.loadedLibraries(holdsAScreen ? "content" : "any", 5s);
    require(libraries.has_value(),
            QStringLiteral("the %1 did not say its loaded libraries").arg(name));
    frame.milliseconds = millisecondsBetween(program.started, at);
    frame.libraries = *libraries;
    return frame;
}

void printFirstFrame(const QString &name, const FirstFrame &frame)
{
    printFigure(QStringLiteral("cold_start.%1.first_frame").arg(name), frame.milliseconds, "ms");
    printFigure(QStringLiteral("cold_start.%1.libraries").arg(name), frame.libraries, "libraries");
}

// The station and the text-drawing window are timed by the same rule: the first frame that shows
// their first screen. The station paints its empty window first (reported as first_paint) and
// its first screen once start-up has installed it: the loading view with its text while the
// sign-in check still runs, or the empty page the check shows for its second once it has ended.
int coldStart(const QString &station, const QString &baseline, int runs)
{
    const QStringList withText{QStringLiteral("--text")};
    // Not timed: the first start of each warms the disk cache and the font cache.
    Program(station, true).firstContent(20s);
    Program(baseline, true).firstPaintOf("any", 20s);
    QString loadingText;
    {
        Program textWindow(baseline, true, withText);
        loadingText = firstFrame(textWindow, QStringLiteral("text-drawing window"), true).text;
        require(!loadingText.isEmpty(),
                QStringLiteral("the text-drawing window showed no text in its first frame"));
    }
    for (int run = 0; run < runs; ++run) {
        {
            Program program(station, true);
            const FirstFrame frame = firstFrame(program, QStringLiteral("station"), true);
            require(frame.text.isEmpty() || frame.text == loadingText,
                    QStringLiteral("the station's first screen shows \"%1\", not the \"%2\" the "
                                   "text-drawing window draws: it is not the screen measured")
                        .arg(frame.text, loadingText));
            const auto empty = program.firstPaintOf("any", 1s);
            require(empty.has_value(), QStringLiteral("the station said no first paint"));
            const auto login = program.firstPaintOf("LogInPage", 20s);
            require(login.has_value(),
                    QStringLiteral("the station painted no login screen within 20 s (%1)")
                        .arg(program.state()));
            program.requireRunning(QStringLiteral("the station"));
            printFirstFrame(QStringLiteral("station"), frame);
            printFigure(QStringLiteral("cold_start.station.first_screen_showed_loading_text"),
                        frame.text.isEmpty() ? 0 : 1, "of 1");
            printFigure(QStringLiteral("cold_start.station.first_paint"),
                        millisecondsBetween(program.started, *empty), "ms");
            printFigure(QStringLiteral("cold_start.station.login_screen"),
                        millisecondsBetween(program.started, *login), "ms");
        }
        {
            Program program(baseline, true);
            printFirstFrame(QStringLiteral("baseline"),
                            firstFrame(program, QStringLiteral("empty window"), false));
        }
        {
            Program program(baseline, true, withText);
            printFirstFrame(QStringLiteral("text_baseline"),
                            firstFrame(program, QStringLiteral("text-drawing window"), true));
        }
        printNote(QStringLiteral("cold_start: run %1 of %2 done").arg(run + 1).arg(runs));
    }
    return 0;
}

// Signs the station in with bench_sign_in, beside this program, in a process of its own.
void signInStoredState(const QUrl &baseUrl, const QString &printerUrl)
{
    QProcess signIn;
    signIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    signIn.setStandardOutputFile(QProcess::nullDevice());
    signIn.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_sign_in"),
                 {QStringLiteral("--base-url"), baseUrl.toString(), QStringLiteral("--printer"),
                  printerUrl, QStringLiteral("--account"),
                  companyId + u':' + userId + u':' + password});
    require(signIn.waitForFinished(120000) && signIn.exitStatus() == QProcess::NormalExit &&
                signIn.exitCode() == 0,
            QStringLiteral("the sign-in failed (%1)").arg(signIn.errorString()));
}

// The station's own libraries (the files it maps from the folder it was built in) must not be
// mapped by this program or by the simulator, or their pages would count as shared. Returns the
// other files the station shares with them and the baseline does not map (QtNetwork, the CJK fonts
// the simulator renders its PDFs with): their pages are shared only because of the benchmark.
QStringList requireOwnLibrariesUnshared(const QString &station, qint64 stationPid,
                                        qint64 simulatorPid, qint64 baselinePid)
{
    const QString buildRoot =
        QFileInfo(QFileInfo(station).canonicalPath() + QStringLiteral("/..")).canonicalFilePath() +
        u'/';
    const QStringList stationFiles = process_figures::mappedFiles(stationPid);
    const QStringList baselineFiles = process_figures::mappedFiles(baselinePid);
    QStringList others = process_figures::mappedFiles();
    others += process_figures::mappedFiles(simulatorPid);
    int own = 0;
    QStringList sharedBeyondBaseline;
    for (const QString &file : stationFiles) {
        const bool isOwn = file.startsWith(buildRoot);
        own += isOwn;
        if (!others.contains(file))
            continue;
        require(!isOwn, QStringLiteral("the station's own %1 is mapped by the benchmark or the "
                                       "simulator: its pages would not count as private")
                            .arg(file));
        if (!baselineFiles.contains(file))
            sharedBeyondBaseline.append(file);
    }
    require(own > 0,
            QStringLiteral("the station maps no file from %1: is it the station?").arg(buildRoot));
    QStringList names;
    for (const QString &file : sharedBeyondBaseline)
        names.append(QFileInfo(file).fileName());
    names.sort();
    printNote(QStringLiteral("footprint: the station maps %1 files of its own build, none shared; "
                             "shared with the benchmark or the simulator and not mapped by the "
                             "baseline: %2")
                  .arg(own)
                  .arg(names.join(QStringLiteral(", "))));
    return sharedBeyondBaseline;
}

// A station signed in with `listed` reports that it has printed, with a data folder and a
// simulator of its own: a state file left by an earlier station knows the same report ids (each
// simulator numbers from the start), and they would not be printed again.
class ListingStation final
{
public:
    ListingStation(const QString &station, const QString &simulatorPath, quint16 port, int listed)
        : dataHome(dataHomeOfItsOwn()),
          simulator(simulatorPath, port,
                    {QStringLiteral("--account"), companyId + u':' + userId + u':' + password})
    {
        require(simulator.isRunning(), QStringLiteral("the service simulator did not start"));
        signInStoredState(simulator.baseUrl(), qEnvironmentVariable("TARV_TEST_PRINTER_URL"));
        QJsonArray reports;
        for (int i = 0; i < listed; ++i)
            reports.append(QJsonObject{});
        require(simulator.addReports(QJsonDocument(reports)).array().size() == listed,
                QStringLiteral("the simulator did not take the %1 reports").arg(listed));

        JobLogWatch jobs(qEnvironmentVariable("TARV_TEST_PRINTER_JOBLOG"));
        const qint64 before = jobs.completedJobs();
        program.emplace(station, false);
        const bool printed = jobs.waitForJobs(before + listed, 10min).has_value();
        program->requireRunning(QStringLiteral("the station"));
        require(printed, QStringLiteral("the station printed %1 of %2 reports")
                             .arg(jobs.completedJobs() - before)
                             .arg(listed));
    }

    std::unique_ptr<QTemporaryDir> dataHome;
    SimulatorProcess simulator;
    std::optional<Program> program;

private:
    static std::unique_ptr<QTemporaryDir> dataHomeOfItsOwn()
    {
        auto folder = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", folder->path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (folder->path() + QStringLiteral("/cache")).toLocal8Bit());
        return folder;
    }
};

// The CPU time the station uses over `cpuSeconds` of polling with nothing new, from the
// scheduler's nanosecond counters sampled each second, and what woke it: how often each of its
// threads ran (on stderr).
void idleCpu(const Program &station, SimulatorProcess &simulator, int cpuSeconds)
{
    require(!simulator.control("DELETE", QStringLiteral("requests")).isNull(),
            QStringLiteral("the simulator's request record could not be emptied"));
    // Each sample requires the station to run: a station that went away gives no figure.
    IdleCpuMeter meter(station.pid());
    for (int second = 0; second < cpuSeconds; ++second) {
        waitReal(1s);
        meter.sample();
    }
    station.requireRunning(QStringLiteral("the station"));
    int polls = 0;
    for (const QJsonValue request : simulator.control("GET", QStringLiteral("requests")).array())
        polls += request.toObject().value(QStringLiteral("route")) == QStringLiteral("latest");
    // A poll each minute: the idle time measured is that of a station that polls.
    const int expectedPolls = std::max(1, cpuSeconds / 60 - 1);
    require(polls >= expectedPolls,
            QStringLiteral("the station polled %1 times in %2 s (at least %3 expected)")
                .arg(polls)
                .arg(cpuSeconds)
                .arg(expectedPolls));
    // The counters of a thread that ended are gone with it: the clock ticks, which keep them, may
    // exceed the counters' sum by their resolution (10 ms at each end) and no more.
    const double lost = meter.tickCpuSeconds() - meter.cpuSeconds();
    require(lost < 0.03,
            QStringLiteral("%1 s of the station's CPU time in clock ticks is missing from the "
                           "scheduler's counters (%2 threads ended while it was measured)")
                .arg(lost)
                .arg(meter.threadsEnded()));
    printFigure(QStringLiteral("footprint.idle_cpu_percent"),
                meter.cpuSeconds() / cpuSeconds * 100.0, "%");
    printFigure(QStringLiteral("footprint.idle_cpu_percent_in_ticks"),
                meter.tickCpuSeconds() / cpuSeconds * 100.0, "%");
    printFigure(QStringLiteral("footprint.idle_wakeups_per_second"),
                double(meter.runs()) / cpuSeconds, "wakeups/s");
    printFigure(QStringLiteral("footprint.polls_while_idle"), polls, "polls");
    printFigure(QStringLiteral("footprint.station_rss_after_idle_polling"),
                process_figures::residentKiB(station.pid()) / 1024.0, "MiB");
    QStringList threads;
    for (const IdleCpuMeter::Use &use : meter.byThread())
        threads.append(QStringLiteral("%1 %2 ms in %3 runs")
                           .arg(use.thread)
                           .arg(use.cpuSeconds * 1000, 0, 'f', 1)
                           .arg(use.runs));
    printNote(QStringLiteral("footprint: idle for %1 s, by thread: %2")
                  .arg(cpuSeconds)
                  .arg(threads.join(QStringLiteral("; "))));
}

int footprint(const QString &station, const QString &baseline, const QString &simulatorPath,
              quint16 port, int runs, int cpuSeconds)
{
    for (int run = 0; run < runs; ++run) {
        ListingStation listing(station, simulatorPath, port, listedReports);
        SimulatorProcess &simulator = listing.simulator;
        Program &stationProgram = *listing.program;
        Program baselineProgram(baseline, false);
        waitReal(60s);
        stationProgram.requireRunning(QStringLiteral("the station"));
        baselineProgram.requireRunning(QStringLiteral("the baseline window"));
        const QStringList sharedWithBench = requireOwnLibrariesUnshared(
            station, stationProgram.pid(), simulator.pid(), baselineProgram.pid());
        const qint64 stationKiB = process_figures::residentKiB(stationProgram.pid());
        const qint64 baselineKiB = process_figures::residentKiB(baselineProgram.pid());
        printFigure(QStringLiteral("footprint.station_rss"), stationKiB / 1024.0, "MiB");
        printFigure(QStringLiteral("footprint.baseline_rss"), baselineKiB / 1024.0, "MiB");
        printFigure(QStringLiteral("footprint.above_baseline"), (stationKiB - baselineKiB) / 1024.0,
                    "MiB");
        // Private memory (USS): what the station alone costs, without the library and font pages
        // it shares with every other Qt program.
        const qint64 stationPrivateKiB = process_figures::privateKiB(stationProgram.pid());
        const qint64 baselinePrivateKiB = process_figures::privateKiB(baselineProgram.pid());
        printFigure(QStringLiteral("footprint.station_private"), stationPrivateKiB / 1024.0, "MiB");
        printFigure(QStringLiteral("footprint.baseline_private"), baselinePrivateKiB / 1024.0,
                    "MiB");
        printFigure(QStringLiteral("footprint.private_above_baseline"),
                    (stationPrivateKiB - baselinePrivateKiB) / 1024.0, "MiB");
        // On a station the pages of the files it maps together with the benchmark's own processes
        // alone (QtNetwork and what it brings, the CJK fonts the simulator renders with) would be
        // its own: the goal's figure counts them, as if the simulator and this program shared no
        // file with it.
        const qint64 benchSharedKiB =
            process_figures::sharedKiBOfFiles(stationProgram.pid(), sharedWithBench);
        printFigure(QStringLiteral("footprint.private_shared_with_bench"), benchSharedKiB / 1024.0,
                    "MiB");
        printFigure(QStringLiteral("footprint.station_private_as_alone"),
                    (stationPrivateKiB + benchSharedKiB) / 1024.0, "MiB");
        printFigure(QStringLiteral("footprint.private_as_alone_above_baseline"),
                    (stationPrivateKiB + benchSharedKiB - baselinePrivateKiB) / 1024.0, "MiB");
        {
            // A reference besides the goal's, started only now because it maps the station's font:
            // the window that draws Japanese text in it, whose glyphs and font tables an empty
            // window never loads.
            Program textProgram(baseline, false, {QStringLiteral("--text")});
            waitReal(10s);
            textProgram.requireRunning(QStringLiteral("the text-drawing window"));
            printFigure(QStringLiteral("footprint.text_baseline_rss"),
                        process_figures::residentKiB(textProgram.pid()) / 1024.0, "MiB");
        }

        if (cpuSeconds > 0)
            idleCpu(stationProgram, simulator, cpuSeconds);
        printNote(QStringLiteral("footprint: run %1 of %2 done").arg(run + 1).arg(runs));
    }
    // The same station with one report listed: what the listing itself costs, and what a signed-in
    // station costs without it.
    ListingStation one(station, simulatorPath, port, 1);
    waitReal(60s);
    one.program->requireRunning(QStringLiteral("the station"));
    printFigure(QStringLiteral("footprint.station_rss_one_report"),
                process_figures::residentKiB(one.program->pid()) / 1024.0, "MiB");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString mode = QCoreApplication::arguments().value(1);
    const QString station = benchArgument(QStringLiteral("station"));
    const QString baseline = benchArgument(QStringLiteral("baseline"));
    const int runs = benchArgument(QStringLiteral("runs"), QStringLiteral("5")).toInt();
    if (mode == QLatin1String("cold-start"))
        return runBench(QStringLiteral("cold_start"),
                        [&] { return coldStart(station, baseline, runs); });
    if (mode == QLatin1String("footprint"))
        return runBench(QStringLiteral("footprint"), [&] {
            return footprint(
                station, baseline, benchArgument(QStringLiteral("simulator")),
                quint16(benchArgument(QStringLiteral("port")).toUInt()), runs,
                benchArgument(QStringLiteral("cpu-seconds"), QStringLiteral("300")).toInt());
        });
    printNote(QStringLiteral("usage: station_process_bench cold-start|footprint --station PATH "
                             "--baseline PATH [--simulator PATH --port N] [--runs N]"));
    return 64;
}

// The station as a program, under the display bench/run gives it (Xvfb), against the smallest Qt
// Widgets program that opens the same window:
//   cold-start  time from process start to the first painted frame (and to the login screen)
//   footprint   resident memory once signed in with 49 reports listed and idle for a minute, and
//               the CPU it uses over five idle minutes of polling with nothing new
#include "bench_arguments.h"

#include "credential_store_registration.h"
#include "features/authentication/application/auth_service.h"
#include "features/home/presentation/pages/homepage_controller.h"
#include "platform/preferences/preferences.h"
#include "preferences_registration.h"

#include "await_outcome.h"
#include "figures_output.h"
#include "job_log_watch.h"
#include "process_figures.h"
#include "simulator_process.h"
#include "station_fixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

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

    // The probe's moment for `what` ("any" or a class name), read from the program's output.
    std::optional<steady_clock::time_point> firstPaintOf(const QByteArray &what, milliseconds limit)
    {
        if (!readUntil([&] { return m_paints.contains(what); }, limit))
            return std::nullopt;
        return steady_clock::time_point(nanoseconds(m_paints.value(what)));
    }

    // Shared libraries loaded at the first paint, once the probe has said (it says so just after
    // the first paint).
    std::optional<int> loadedLibraries(milliseconds limit)
    {
        readUntil([&] { return m_loadedLibraries.has_value(); }, limit);
        return m_loadedLibraries;
    }

    steady_clock::time_point started;

private:
    // Reads the probe's lines until `done` holds; whether it did within `limit`.
    template <class Done> bool readUntil(Done done, milliseconds limit)
    {
        const auto deadline = steady_clock::now() + limit;
        while (steady_clock::now() < deadline) {
            while (m_process.canReadLine()) {
                const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
                if (words.size() == 3 && words.at(0) == "first-paint")
                    m_paints.insert(words.at(1), words.at(2).toLongLong());
                if (words.size() == 2 && words.at(0) == "loaded-libraries")
                    m_loadedLibraries = words.at(1).toInt();
            }
            if (done())
                return true;
            if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
                break;
        }
        return done();
    }

    std::optional<int> m_loadedLibraries;
    QProcess m_process;
    QHash<QByteArray, qint64> m_paints;
};

double millisecondsBetween(steady_clock::time_point from, steady_clock::time_point to)
{
    return duration<double, std::milli>(to - from).count();
}

// The first frame of a baseline window (empty, or with the station's first text with --text).
void baselineFirstFrame(const QString &baseline, const QString &name, const QStringList &arguments)
{
    Program program(baseline, true, arguments);
    if (const auto first = program.firstPaintOf("any", 20s)) {
        printFigure(QStringLiteral("cold_start.%1.first_frame").arg(name),
                    millisecondsBetween(program.started, *first), "ms");
        if (const auto libraries = program.loadedLibraries(5s))
            printFigure(QStringLiteral("cold_start.%1.libraries").arg(name), *libraries,
                        "libraries");
    }
}

int coldStart(const QString &station, const QString &baseline, int runs)
{
    const QStringList withText{QStringLiteral("--text")};
    // Not timed: the first start of each warms the disk cache and the font cache.
    Program(station, true).firstPaintOf("any", 20s);
    Program(baseline, true).firstPaintOf("any", 20s);
    Program(baseline, true, withText).firstPaintOf("any", 20s);
    for (int run = 0; run < runs; ++run) {
        {
            Program program(station, true);
            const auto first = program.firstPaintOf("any", 20s);
            const auto login = program.firstPaintOf("LogInPage", 20s);
            if (first)
                printFigure(QStringLiteral("cold_start.station.first_frame"),
                            millisecondsBetween(program.started, *first), "ms");
            if (const auto libraries = program.loadedLibraries(5s))
                printFigure(QStringLiteral("cold_start.station.libraries"), *libraries,
                            "libraries");
            if (login)
                printFigure(QStringLiteral("cold_start.station.login_screen"),
                            millisecondsBetween(program.started, *login), "ms");
        }
        baselineFirstFrame(baseline, QStringLiteral("baseline"), {});
        baselineFirstFrame(baseline, QStringLiteral("text_baseline"), withText);
        printNote(QStringLiteral("cold_start: run %1 of %2 done").arg(run + 1).arg(runs));
    }
    return 0;
}

// Signs the station in the way its login does, with its own preference and credential store
// plug-ins (the private keyring, the preference file under XDG_CONFIG_HOME), and saves the
// settings form with a delay of 0 and the virtual printer: the next start resumes printing.
bool signInStoredState(const QUrl &baseUrl, const QString &printerUrl)
{
    StationFixture station(std::make_shared<RealClock>());
    station.registerPlugin(QStringLiteral("PreferencesPlugin"), registerPreferencesPlugin);
    station.registerPlugin(QStringLiteral("CredentialStorePlugin"), registerCredentialStorePlugin);
    station.configure(QStringLiteral("BASE_URL=") + baseUrl.toString() +
                      QStringLiteral("\nDO_PRINTING=true\n"));
    awaitOutcome(Preferences::instance().clear());
    const auto login =
        awaitOutcome(station.ref().read(authServiceProvider)->logIn(companyId, userId, password));
    auto controller = station.ref().read(homePageControllerProvider);
    awaitOutcome(controller->savePrintingParameters(
        QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("7"),
        printerUrl, QStringLiteral("0"), QStringLiteral("100"), 0));
    awaitOutcome(controller->startService());
    waitReal(1s); // writes that nobody waits for
    // The fixture's end drops the preference cache: the preference file is written when its store
    // goes.
    return login.value && !*login.value;
}

int footprint(const QString &station, const QString &baseline, const QString &simulatorPath,
              quint16 port, int runs, int cpuSeconds)
{
    for (int run = 0; run < runs; ++run) {
        // Each run a station of its own: a state file left by the run before knows the same
        // report ids (each simulator numbers from the start), and they are not printed again.
        QTemporaryDir dataHome;
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (dataHome.path() + QStringLiteral("/cache")).toLocal8Bit());
        SimulatorProcess simulator(
            simulatorPath, port,
            {QStringLiteral("--account"), companyId + u':' + userId + u':' + password});
        if (!simulator.isRunning())
            return 1;
        if (!signInStoredState(simulator.baseUrl(),
                               qEnvironmentVariable("TARV_TEST_PRINTER_URL"))) {
            printNote(QStringLiteral("footprint: the sign-in failed"));
            return 1;
        }
        QJsonArray reports;
        for (int i = 0; i < listedReports; ++i)
            reports.append(QJsonObject{});
        simulator.addReports(QJsonDocument(reports));

        JobLogWatch jobs(qEnvironmentVariable("TARV_TEST_PRINTER_JOBLOG"));
        const qint64 before = jobs.completedJobs();
        Program stationProgram(station, false);
        if (!jobs.waitForJobs(before + listedReports, 10min)) {
            printNote(QStringLiteral("footprint: the station printed %1 of %2 reports")
                          .arg(jobs.completedJobs() - before)
                          .arg(listedReports));
            return 1;
        }
        Program baselineProgram(baseline, false);
        waitReal(60s);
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

        if (run == 0 && cpuSeconds > 0) {
            simulator.control("DELETE", QStringLiteral("requests"));
            const double cpuBefore = process_figures::cpuSeconds(stationProgram.pid());
            waitReal(seconds(cpuSeconds));
            const double used = process_figures::cpuSeconds(stationProgram.pid()) - cpuBefore;
            printFigure(QStringLiteral("footprint.idle_cpu_percent"), used / cpuSeconds * 100.0,
                        "%");
            int polls = 0;
            for (const QJsonValue request :
                 simulator.control("GET", QStringLiteral("requests")).array())
                polls +=
                    request.toObject().value(QStringLiteral("route")) == QStringLiteral("latest");
            printFigure(QStringLiteral("footprint.polls_while_idle"), polls, "polls");
            printFigure(QStringLiteral("footprint.station_rss_after_idle_polling"),
                        process_figures::residentKiB(stationProgram.pid()) / 1024.0, "MiB");
        }
        printNote(QStringLiteral("footprint: run %1 of %2 done").arg(run + 1).arg(runs));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString mode = QCoreApplication::arguments().value(1);
    const QString station = benchArgument(QStringLiteral("station"));
    const QString baseline = benchArgument(QStringLiteral("baseline"));
    const int runs = benchArgument(QStringLiteral("runs"), QStringLiteral("5")).toInt();
    if (mode == QLatin1String("cold-start"))
        return coldStart(station, baseline, runs);
    if (mode == QLatin1String("footprint"))
        return footprint(
            station, baseline, benchArgument(QStringLiteral("simulator")),
            quint16(benchArgument(QStringLiteral("port")).toUInt()), runs,
            benchArgument(QStringLiteral("cpu-seconds"), QStringLiteral("300")).toInt());
    printNote(QStringLiteral("usage: station_process_bench cold-start|footprint --station PATH "
                             "--baseline PATH [--simulator PATH --port N] [--runs N]"));
    return 64;
}

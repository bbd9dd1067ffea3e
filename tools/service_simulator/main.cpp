// service_simulator: runs the simulated fleet-management service until it is stopped.
// The first line on stdout is "listening on http://127.0.0.1:PORT", for scripts to read.

#include "service_simulator.h"
#include "simulator_options.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

// Parses the options, starts the simulator, then registers accounts, the optional token file, the
// PDF size and the demo timer before logging each recorded request and added report on stdout
// until the event loop ends. Exit code 2 means the options were unusable; 1 means the port or the
// token file failed.
int main(int argc, char *argv[])
{
    // PDFs need fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable must be set before this constructor runs, because the application
    // picks its platform here.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("service_simulator"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto parsed = parseSimulatorOptions(QGuiApplication::arguments());
    if (const QString *error = std::get_if<QString>(&parsed)) {
        err << *error << Qt::endl;
        return 2;
    }
    const SimulatorOptions &options = std::get<SimulatorOptions>(parsed);

    ServiceSimulator simulator;
    if (!simulator.listen(options.port)) {
        err << "cannot listen on 127.0.0.1:" << options.port << ": " << simulator.errorString()
            << Qt::endl;
        return 1;
    }
    out << "listening on " << simulator.baseUrl().toString() << Qt::endl;

    // Without any account from the options, the built-in demo account is added so that the service
    // can still be logged into.
    if (options.accounts.isEmpty()) {
        // The built-in demo login is public, so it is shown in full.
        const SimulatedAccount account = demoAccount();
        simulator.addAccount(account);
        out << "demo account: company " << account.companyId << ", user " << account.userId
            << ", password " << account.password << Qt::endl;
    }
    for (const SimulatedAccount &account : options.accounts) {
        simulator.addAccount(account);
        out << "account: company " << account.companyId << ", user " << account.userId << Qt::endl;
    }
    if (!options.tokenFile.isEmpty() && !simulator.keepTokensIn(options.tokenFile)) {
        err << "cannot read the token file " << options.tokenFile << Qt::endl;
        return 1;
    }
    simulator.setDefaultPdfSizeBytes(options.pdfSizeBytes);
    if (options.demoIntervalSeconds) {
        // Seconds may be fractional: 2.5 becomes 2500 ms.
        simulator.startDemo(std::chrono::milliseconds(qint64(*options.demoIntervalSeconds * 1000)));
        out << "demo: a new service every " << *options.demoIntervalSeconds << " s" << Qt::endl;
    }

    // The lambdas capture out by reference; it lives until main returns, which is after exec ends.
    QObject::connect(
        &simulator, &ServiceSimulator::requestRecorded, &app,
        [&out](const RecordedRequest &request) { out << request.consoleLine() << Qt::endl; });
    QObject::connect(
        &simulator, &ServiceSimulator::reportAdded, &app, [&out](const SimulatedReport &report) {
            out << "report " << report.id << " added: " << report.carNumber << ", "
                << report.driverName << ", ended " << serviceTimeText(report.end) << Qt::endl;
        });
    // Runs until the application quits; Qt::endl flushes each line, so scripts see it at once.
    return QGuiApplication::exec();
}

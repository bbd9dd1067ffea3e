// The longest stall of the UI thread while a sign-in fails: the server answers the login with an
// error, and the station writes the failure's details, whose stack frames the helper program
// names. A 1 ms timer on the UI thread records the longest gap. The first failed sign-in of the
// process also loads the network module (as the login screen's connectivity check would have done
// before it); it is reported on its own, and the figure is the longest of the rounds after it. No
// service is needed: a server on loopback in this process answers every login with a 500.
//   sign_in_failure_bench [--rounds N]
#include "bench_arguments.h"

#include "core/features/authentication/application/auth_service.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/plugins/preferences_plugin.h"

#include "await_outcome.h"
#include "bench_check.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "figures_output.h"
#include "station_fixture.h"
#include "ui_stall_probe.h"

#include <QApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Answers every request with a 500 whose body names an error, as a failing login service does.
class FailingLoginServer final : public QTcpServer
{
public:
    FailingLoginServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    const QByteArray body = R"({"error":"the service is down"})";
                    socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Type: "
                                  "application/json\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

// The longest gap of the probe over a second with nothing to do: what the machine's load alone
// costs the UI thread, beside which the sign-in's figure is read.
double idleGap()
{
    UiStallProbe probe;
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    probe.start();
    loop.exec();
    probe.stop();
    return probe.longestGapMs();
}

// One failed sign-in under the probe: its longest UI-thread gap in milliseconds.
double failedSignIn(StationFixture &station)
{
    UiStallProbe probe;
    probe.start();
    const auto login = awaitOutcome(
        station.ref()
            .read(authServiceProvider)
            ->logIn(QStringLiteral("company"), QStringLiteral("user"), QStringLiteral("password")));
    probe.stop();
    require(login.value && *login.value && (*login.value)->details,
            QStringLiteral("the sign-in did not fail with details: ") +
                login.error.value_or(QStringLiteral("it was granted")));
    const QString details = *(*login.value)->details;
    // Frames that keep their addresses alone would measure a lookup that did not happen.
    require(details.contains(QLatin1String("AuthRepository::logIn")),
            QStringLiteral("the details' stack frames were not named:\n") + details);
    return probe.longestGapMs();
}

int signInFailure()
{
    const int rounds =
        std::max(2, benchArgument(QStringLiteral("rounds"), QStringLiteral("6")).toInt());
    FailingLoginServer server;
    require(server.listen(QHostAddress::LocalHost), QStringLiteral("no loopback port"));
    StationFixture station(std::make_shared<RealClock>());
    station.configure(QStringLiteral("BASE_URL=http://127.0.0.1:") +
                      QString::number(server.serverPort()) + QStringLiteral("\nAPP_ENV=test\n"));
    station.provide<PreferencesPlugin>(std::make_shared<FakePreferences>());
    station.provide<CredentialStorePlugin>(std::make_shared<FakeCredentialStore>());

    printFigure(QStringLiteral("sign_in_failure.idle_longest_ui_gap"), idleGap(),
                QStringLiteral("ms"));
    printFigure(QStringLiteral("sign_in_failure.first_longest_ui_stall"), failedSignIn(station),
                QStringLiteral("ms"));
    double longest = 0;
    for (int round = 1; round < rounds; ++round)
        longest = std::max(longest, failedSignIn(station));
    printFigure(QStringLiteral("sign_in_failure.longest_ui_stall"), longest, QStringLiteral("ms"));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return runBench(QStringLiteral("sign_in_failure"), signInFailure);
}

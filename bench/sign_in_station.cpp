// Signs a station in the way its login does, with its own preference and credential store
// plug-ins (the keyring of the session, the preference file under XDG_CONFIG_HOME), and saves the
// settings form with a delay of 0 and the printer given: the station's next start resumes
// printing. A program of its own, so the footprint benchmark that runs it maps none of the
// station's libraries while it measures the station's private memory.
//   bench_sign_in --base-url URL --printer URL --account COMPANY:USER:PASSWORD
#include "bench_arguments.h"

#include "core/features/authentication/application/auth_service.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/preferences/preferences.h"
#include "credential_store_registration.h"
#include "preferences_registration.h"

#include "await_outcome.h"
#include "figures_output.h"
#include "station_fixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

using namespace std::chrono_literals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList account = benchArgument(QStringLiteral("account")).split(u':');
    if (account.size() != 3) {
        printNote(QStringLiteral("usage: bench_sign_in --base-url URL --printer URL "
                                 "--account COMPANY:USER:PASSWORD"));
        return 64;
    }
    bool signedIn = false;
    {
        StationFixture station(std::make_shared<RealClock>());
        station.registerPlugin(QStringLiteral("PreferencesPlugin"), registerPreferencesPlugin);
        station.registerPlugin(QStringLiteral("CredentialStorePlugin"),
                               registerCredentialStorePlugin);
        station.configure(QStringLiteral("BASE_URL=") + benchArgument(QStringLiteral("base-url")) +
                          QStringLiteral("\nDO_PRINTING=true\n"));
        awaitOutcome(Preferences::instance().clear());
        const auto login = awaitOutcome(station.ref()
                                            .read(authServiceProvider)
                                            ->logIn(account.at(0), account.at(1), account.at(2)));
        signedIn = login.value && !*login.value;
        auto controller = station.ref().read(homePageControllerProvider);
        awaitOutcome(controller->savePrintingParameters(
            {{QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("7"),
              QStringLiteral("100")},
             benchArgument(QStringLiteral("printer")),
             QStringLiteral("0"),
             0}));
        awaitOutcome(controller->startService());
        // Writes that nobody waits for.
        QEventLoop loop;
        QTimer::singleShot(1s, &loop, &QEventLoop::quit);
        loop.exec();
        // The fixture's end drops the preference cache: the preference file is written when its
        // store goes.
    }
    if (!signedIn)
        printNote(QStringLiteral("bench_sign_in: the sign-in failed"));
    return signedIn ? 0 : 1;
}

// The first screen: what the stores say about the sign-in decides where the station goes.
#include "core/features/authentication/presentation/pages/auth_controller.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/clock/fake_clock.h"
#include "core/platform/config/dot_env.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/preferences/preferences.h"
#include "ui/features/home/presentation/widgets/username_widget.h"
#include "ui/my_app.h"
#include "ui/platform/navigation/navigator.h"

#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "fake_printing.h"
#include "service_simulator.h"
#include "simulator_requests.h"

#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

// Registers QVariantMap with the meta-type system, which QTest::addColumn<QVariantMap> and QFETCH
// need before a data column can hold a map of stored values.
Q_DECLARE_METATYPE(QVariantMap)

namespace {
// The stored user list of a signed-in station; the rows expect usernameProvider to read its second
// entry, and a list holding only the first entry sends the station to the login.
const QStringList signedInUser{QStringLiteral("company-7"), QStringLiteral("operator-3")};
// Listed in init as the only printer and stored as the selected printer in the on-service row, so
// the print that row starts has a printer to use.
const QString printerUrl = QStringLiteral("ipp://127.0.0.1/printers/office");
} // namespace

// Each row of the data-driven test stores preference values, shows a new AppRoot and checks where
// the station is one second later and what the cells read.
class AuthCheckPageTest final : public QObject
{
    Q_OBJECT

private:
    // One simulator for the whole run, listening from initTestCase on; its recorded requests are
    // cleared in init so each row counts only its own.
    ServiceSimulator m_simulator;
    // A new fake clock per test, installed by setClock; advancing it drives both the one-second
    // wait on the check page and the fetch's delay.
    std::shared_ptr<FakeClock> m_clock;
    // The fakes below are replaced in init and handed to PluginRegistry, so one row's stored
    // values, token or printers never reach the next.
    std::shared_ptr<FakePreferences> m_preferences;
    std::shared_ptr<FakeCredentialStore> m_credentials;
    std::shared_ptr<FakePrinting> m_printing;
    // Every root made by a row stays alive until the test object goes; cleanup only hides the
    // newest one.
    std::vector<std::unique_ptr<AppRoot>> m_roots;

    // Counts the recorded requests for the latest services; adding the bool comparison adds 1 per
    // match, so this is the number of fetches made.
    int latestRequests() const
    {
        int count = 0;
        for (const RecordedRequest &request : m_simulator.requests())
            count += request.path == QLatin1String("/auth/latest-services");
        return count;
    }

    // Counts the requests for the PDF of report R-1, the only report the simulator holds, added in
    // the on-service row.
    int pdfRequests() const
    {
        int count = 0;
        for (const RecordedRequest &request : m_simulator.requests())
            count += request.path == QLatin1String("/reports/R-1/pdf");
        return count;
    }

private slots:
    // Runs once before all tests: the server, the environment and the plugins that no test
    // replaces.
    void initTestCase()
    {
        // The simulator must be listening before its base URL has a port to write into BASE_URL.
        QVERIFY(m_simulator.listen());
        serveOnVirtualTime(m_simulator);
        // Cleared first so only the two keys loaded below are set for the run.
        DotEnv::instance().clear();
        DotEnv::instance().loadFromText(
            QString("BASE_URL=" + m_simulator.baseUrl().toString() + "\nAPP_ENV=test"));
        PluginRegistry::instance().provide<PackageInfoPlugin>(std::make_shared<FakePackageInfo>());
        PluginRegistry::instance().provide<ConnectivityPlugin>(
            std::make_shared<FakeConnectivity>());
    }

    // Runs before each test function and before each data row, giving every row fresh stores and a
    // fresh clock.
    void init()
    {
        m_simulator.clearRequests();
        m_clock = std::make_shared<FakeClock>();
        setClock(m_clock);
        m_preferences = std::make_shared<FakePreferences>();
        m_credentials = std::make_shared<FakeCredentialStore>();
        m_printing = std::make_shared<FakePrinting>();
        // The printing fake lists one printer, the one the on-service row selects.
        m_printing->printers = {PrinterInfo{printerUrl, QStringLiteral("Office")}};
        PluginRegistry::instance().provide<PreferencesPlugin>(m_preferences);
        PluginRegistry::instance().provide<CredentialStorePlugin>(m_credentials);
        PluginRegistry::instance().provide<PrintingPlugin>(m_printing);
        // Reset after the new plugins are provided, so the next Preferences::instance() is built
        // over this test's fake preferences.
        Preferences::resetInstance();
        // English each time, so the translate() calls in the checks match the texts shown.
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
    }

    void cleanup()
    {
        // Each row pushed a root, so hiding the newest hides this row's window; earlier roots were
        // hidden by earlier cleanups.
        if (!m_roots.empty())
            m_roots.back()->hide();
    }

    void theStoresDecideWhereTheStationGoes_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("error");  // the start of the error text, when it fails
        QTest::addColumn<QString>("route");  // where the station is a second later
        QTest::addColumn<bool>("service");   // serviceStartedProvider
        QTest::addColumn<QString>("user");   // usernameProvider
        QTest::addColumn<int>("reportType"); // both report-type cells

        // The base sign-in: the flag and a two-entry user list; each map below copies it and
        // changes one value.
        const QVariantMap signedIn{{"is_authenticated", true}, {"user_info_list", signedInUser}};
        QVariantMap onService = signedIn;
        // Service running with no delay and the listed printer selected, so the first fetch can go
        // straight on to printing.
        onService.insert("start_service_key", true);
        onService.insert("delay_key", "0");
        onService.insert("selected_printer_key", printerUrl);
        QVariantMap withReportType = signedIn;
        // A stored report type of 1, which both report-type cells are expected to read.
        withReportType.insert("report_type_index", 1);
        QVariantMap malformed = signedIn;
        // Text where the report type index belongs; the row expects the home page with type 0.
        malformed.insert("report_type_index", "vertical");
        QVariantMap shortList = signedIn;
        // A user list of one entry, which the row expects to lead to the login.
        shortList.insert("user_info_list", QStringList{"company-7"});

        // Nothing stored: the login, with no user and service off.
        QTest::newRow("fresh") << QVariantMap() << ""
                               << "/login" << false << "" << 0;
        QTest::newRow("flag without user list") << QVariantMap{{"is_authenticated", true}} << ""
                                                << "/login" << false << "" << 0;
        QTest::newRow("signed in") << signedIn << ""
                                   << "/home" << false << "operator-3" << 0;
        QTest::newRow("on service") << onService << ""
                                    << "/home" << true << "operator-3" << 0;
        QTest::newRow("report type 1") << withReportType << ""
                                       << "/home" << false << "operator-3" << 1;
        QVariantMap flagAsText = signedIn;
        // The sign-in flag stored as text instead of a bool.
        flagAsText.insert("is_authenticated", "yes");
        QVariantMap listAsText = signedIn;
        // The user list stored as a single string instead of a list.
        listAsText.insert("user_info_list", "company-7");
        // A damaged value is dropped for its default; a damaged sign-in leads to the login.
        QTest::newRow("malformed value") << malformed << ""
                                         << "/home" << false << "operator-3" << 0;
        QTest::newRow("user list of one") << shortList << ""
                                          << "/login" << false << "" << 0;
        QTest::newRow("sign-in flag as text") << flagAsText << ""
                                              << "/login" << false << "" << 0;
        QTest::newRow("user list as text") << listAsText << ""
                                           << "/login" << false << "" << 0;
    }

    void theStoresDecideWhereTheStationGoes()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, error);
        QFETCH(QString, route);
        QFETCH(bool, service);
        QFETCH(QString, user);
        QFETCH(int, reportType);
        // The row's values are put in the fake store, then reloaded so Preferences reads them
        // before the root is built.
        m_preferences->stored = stored;
        QCoro::waitFor(Preferences::instance().reload());
        // A token goes into the credential store only for rows that store a user list.
        if (stored.contains("user_info_list"))
            m_credentials->items.insert("personal_token", m_simulator.issueToken());
        const bool onService = stored.value("start_service_key").toBool();
        if (onService) {
            // A report ending at the fake clock's current time gives the first fetch of the
            // on-service row a report, R-1, to return and print.
            SimulatedReport report;
            report.id = QStringLiteral("R-1");
            report.end = m_clock->now();
            m_simulator.addReport(report);
        }

        // Kept until the end of the run: a print started by the first fetch may still be under
        // way when this row ends, and it works in this root's cells.
        m_roots.push_back(std::make_unique<AppRoot>());
        AppRoot &root = *m_roots.back();
        root.resize(1000, 600);
        root.show();
        Navigator *navigator = root.app()->navigator();
        // Reads the cells of the current container, the one the new root set up.
        Ref ref(CellContainer::current());
        // Waits for the sign-in state to finish loading before anything is checked.
        QTRY_VERIFY(!ref.read(authStateProvider).isLoading());
        QCOMPARE(navigator->currentPage()->objectName(), QStringLiteral("authCheckPage"));
        auto *errorText = root.findChild<QLabel *>("authCheckError");
        // The error label is visible only when the row expects an error text.
        QCOMPARE(errorText->isVisible(), !error.isEmpty());
        if (!error.isEmpty()) {
            QVERIFY2(errorText->text().startsWith(error), qPrintable(errorText->text()));
            // The shown text must run on past the expected start, so it carries more than the
            // fixed prefix.
            QVERIFY(errorText->text().size() > error.size());
        }

        // Nothing moves before the second is up.
        m_clock->advance(999ms);
        // At 999 ms the check page is still current; the next 1 ms completes the second.
        QCOMPARE(navigator->currentPage()->objectName(), QStringLiteral("authCheckPage"));
        m_clock->advance(1ms);
        // With no route expected the station stays put and no fetch is made.
        if (route.isEmpty()) {
            QCOMPARE(navigator->currentPage()->objectName(), QStringLiteral("authCheckPage"));
            QCOMPARE(latestRequests(), 0);
            return;
        }
        // The route list holds only the new route: the check page was replaced, not stacked under
        // it.
        QCOMPARE(navigator->routeNames(), QStringList{route});
        QCOMPARE(ref.read(appVersionProvider), QStringLiteral("1.4.2.17 [test]"));
        // The cells read what the stored values gave, or their defaults where a value was missing
        // or damaged.
        QCOMPARE(ref.read(serviceStartedProvider), service);
        QCOMPARE(ref.read(usernameProvider).value_or(QString()), user);
        QCOMPARE(ref.read(selectedReportTypeIndexProvider), reportType);
        QCOMPARE(ref.read(savedReportTypeIndexProvider), reportType);
        // Without the service, 50 ms of real waiting must still bring no fetch.
        if (!onService) {
            QTest::qWait(50);
            QCOMPARE(latestRequests(), 0);
            return;
        }
        // The first fetch starts at once, and what it admits goes on to printing: its PDF is
        // asked for (the fetch holds the batch back for the stored delay on the app clock).
        QTRY_COMPARE(latestRequests(), 1);
        // The comma operator advances the app clock by 100 ms on every try and then checks; QTRY
        // repeats this until the fetch's held-back batch is released and exactly one PDF request
        // has been made.
        QTRY_VERIFY((m_clock->advance(100ms), pdfRequests() == 1));
    }

    // The username widget stays hidden until the username cell holds a value, then shows it in the
    // translated label.
    void theUserNameShowsOnceKnown()
    {
        // The root sets up the cell container that Ref reads and writes.
        AppRoot root;
        Ref ref(CellContainer::current());
        QWidget bottomLine;
        // Parented to bottomLine, so the widget is deleted with it and is visible only once
        // bottomLine is shown.
        auto *widget = new UserNameWidget(&bottomLine);
        bottomLine.show();
        // Still hidden: the username cell is empty, even though its parent is shown.
        QVERIFY(!widget->isVisible());
        ref.set(usernameProvider, std::optional<QString>("operator-3"));
        QVERIFY(widget->isVisible());
        // The text is the translated label with the name filled in.
        QCOMPARE(widget->text(), translate("auth.user.id", {"operator-3"}));
        QVERIFY(widget->text().contains("operator-3"));
    }
};

QTEST_MAIN(AuthCheckPageTest)
#include "auth_check_page_test.moc"

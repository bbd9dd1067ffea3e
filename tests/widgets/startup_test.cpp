/*
 * Runs the application's main against a station fixture that supplies a fake window and fake
 * package info, then checks what main did. One case expects the root view with its title and
 * minimum size, the auth-check page with its splash, and error reporting started with the release
 * and APP_ENV environment. The other points the configuration at a missing packaged file and
 * expects an error with no root view. init runs before each case, so each gets a fresh fixture and
 * window.
 */
#include "core/platform/config/dot_env.h"
#include "core/platform/error_reporting/sentry_client.h"
#include "ui/main.h"
#include "ui/my_app.h"
#include "ui/platform/navigation/navigation_service.h"

#include "await_outcome.h"
#include "fake_plugins.h"
#include "fake_window.h"
#include "station_fixture.h"

#include <QTest>

class StartupTest final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        // The fake window is kept so the test can read the title, minimum size and root view that
        // main set on it.
        m_window = std::make_shared<FakeWindow>();
        m_station->provide<WindowPlugin>(m_window);
        m_station->provide<PackageInfoPlugin>(std::make_shared<FakePackageInfo>());
    }
    void cleanup() { m_station.reset(); }

    void startUpShowsTheRootViewWithTitleAndMinimumSize()
    {
        const auto outcome = awaitOutcome(app::main());
        QVERIFY2(!outcome.failed(), qPrintable(outcome.error.value_or(QString())));
        QCOMPARE(m_window->title, QStringLiteral("TARV Printer"));
        QCOMPARE(m_window->minimumSize, QSize(800, 550));
        QVERIFY(m_window->rootView);
        auto *root = qobject_cast<AppRoot *>(m_window->rootView.data());
        QVERIFY(root);
        QCOMPARE(root->app()->navigator()->currentPage()->objectName(),
                 QStringLiteral("authCheckPage"));
        QVERIFY(root->findChild<QWidget *>(QStringLiteral("loadingSplash")));
        // MyApp::title is checked on its own, and it differs from the window's title only in
        // letter case.
        QCOMPARE(MyApp::title, QStringLiteral("TARV printer"));
        // Error reporting started with this build's release and environment.
        const auto &options = SentryClient::instance().options();
        QCOMPARE(options.release, QStringLiteral("1.4.2.17"));
        QCOMPARE(options.environment, DotEnv::instance().get("APP_ENV"));
        QCOMPARE(options.tracesSampleRate, 1.0);
        // The root view is deleted here, before cleanup resets the fixture.
        delete m_window->rootView.data();
    }

    void startUpWithoutConfigurationShowsNothing()
    {
        // The packaged file name is restored right after main returns and before any check. A
        // failing QCOMPARE returns early, and would otherwise leave later cases reading the
        // missing file.
        DotEnv::instance().setPackagedFileName(QStringLiteral(":/missing.env"));
        const auto outcome = awaitOutcome(app::main());
        DotEnv::instance().setPackagedFileName(QStringLiteral(":/.env"));
        QCOMPARE(outcome.error, QStringLiteral("Configuration file not found: :/missing.env"));
        QVERIFY(!m_window->rootView);
    }

private:
    std::unique_ptr<StationFixture> m_station;
    std::shared_ptr<FakeWindow> m_window;
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"

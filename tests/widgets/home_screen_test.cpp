// The home screen: which body shows, the life of the poll, the header's countdown and the
// notices of failing fetches and of the stored files.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/features/home/presentation/pages/language_cells.h"
#include "ui/features/home/presentation/pages/homepage.h"

#include "home_screen_fixture.h"
#include "home_test_window.h"

#include "core/features/home/domain/fetch_health.h"
#include "core/platform/logging/log_sink.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/storage/stored_file_notices.h"
#include "service_simulator.h"
#include "ui/features/home/presentation/widgets/notice_banner.h"

#include "await_outcome.h"
#include "fake_credential_store.h"
#include "fake_printing.h"
#include "simulator_requests.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Counts the events of one type that reach any object while it is installed on the application.
class EventCount final : public QObject
{
public:
    // Installed on qApp in the constructor; destroying the counter ends the count, as Qt drops a
    // filter object that is deleted.
    explicit EventCount(QEvent::Type type) : m_type(type) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        // Returning false lets every event go on to its target, so counting changes nothing the
        // app sees.
        return false;
    }

private:
    QEvent::Type m_type;
};

} // namespace

// Private inheritance gives the slots m_window and the fixture's helpers without exposing them.
class HomeScreenTest final : public QObject, private HomeScreenFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoro::waitFor(Localization::instance().setLocale("en_US")); }
    // A fresh window for each test; cleanup drops it and puts English back, since several tests
    // switch locale.
    void init() { m_window = std::make_unique<HomeTestWindow>(); }
    void cleanup()
    {
        m_window.reset();
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
    }

    void beforeTheServiceTheFormShowsAndNoTable()
    {
        // One printer listed and selected, so the form has a value to show.
        m_window->printing->printers = {{"ipp://localhost/printers/Office", "Office"}};
        m_window->ref().set(selectedPrinterUrlProvider,
                            QStringLiteral("ipp://localhost/printers/Office"));
        HomePage *page = openHome();
        QCOMPARE(texts("selectPrinterHeading"), QStringList{translate("general.select_printer")});
        auto *form = page->findChild<QWidget *>("printerInfoForm");
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->property("variant").toString(), QStringLiteral("home"));
        // Before the service starts there is no report table at all.
        QVERIFY(!page->findChild<QWidget *>("reportTable"));

        // Relabelled in the other language.
        QCoro::waitFor(Localization::instance().setLocale("ja_JP"));
        // The heading is checked again after both the locale and languageBoolListProvider change.
        m_window->ref().set(languageBoolListProvider, QList<bool>{true, false});
        QCOMPARE(texts("selectPrinterHeading"), QStringList{translate("general.select_printer")});
    }

    // A locked keyring fails every fetch: from the third failure in a row the screen says so, in
    // the language shown, until a fetch gets an answer.
    void aNoticeSaysWhatFailsWhileFetchesKeepFailing()
    {
        // A simulator of this test's own, listening on virtual time like the shared one.
        ServiceSimulator simulator;
        QVERIFY(simulator.listen());
        serveOnVirtualTime(simulator);
        auto credentials = std::make_shared<FakeCredentialStore>();
        credentials->items.insert(QStringLiteral("personal_token"), simulator.issueToken());
        // A token is stored, but every read of the credential store fails.
        credentials->failReads = true;
        m_window->station.provide<CredentialStorePlugin>(credentials);
        // Printing is off, so answered fetches lead to no print.
        m_window->station.configure("BASE_URL=" + simulator.baseUrl().toString() +
                                    "\nDO_PRINTING=false\n");
        // The log database goes into a temporary folder that is removed with the test.
        QTemporaryDir logs;
        LogSinkOptions options;
        options.databasePath = logs.filePath(QStringLiteral("logs.sqlite"));
        Ref ref = m_window->ref();
        ref.set(logProvider, std::make_shared<LogSink>(options));
        // Zero delay, so a fetch is not held back on the app clock.
        ref.read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref.set(serviceStartedProvider, true);
        // Two reports put the table on the screen.
        ref.set(reportListProvider, QList<Report>{report("a", 135, true), report("b", 59, false)});
        openHome();
        auto *notice = m_window->window->findChild<NoticeBanner *>("fetchFailingNotice");
        QVERIFY(notice);
        const auto fetch = [&ref] {
            return !awaitOutcome(ref.read(homePageServiceProvider)->engine()->fetch()).failed();
        };
        // The notice is hidden before each of the first three fetches and shows only after the
        // third.
        for (int failures = 1; failures <= 3; ++failures) {
            QVERIFY(!notice->isVisible());
            QVERIFY(fetch());
        }
        QVERIFY(notice->isVisible());
        // The failure's own words in the details, the station's on the screen.
        const QString reason = QStringLiteral("The credential store could not read: it is locked");
        // The notice itself shows only the fixed sentence; the failure's reason is inside the
        // details text.
        QCOMPARE(notice->text(), translate("notice.fetch_failing"));
        QCOMPARE(notice->details(), translate("home.fetch_failing", {reason}));

        // Checked in Japanese and then English, leaving English for the checks that follow, with
        // screenshots at both window sizes.
        for (const char *locale : {"ja_JP", "en_US"}) {
            QCoro::waitFor(Localization::instance().setLocale(locale));
            QCOMPARE(notice->text(), translate("notice.fetch_failing"));
            for (const QSize size : {QSize(800, 550), QSize(1000, 600)}) {
                m_window->window->resize(size);
                screenshot(QStringLiteral("home-fetch-failing-%1-%2x%3.png")
                               .arg(QString::fromLatin1(locale).left(2))
                               .arg(size.width())
                               .arg(size.height()));
            }
        }

        // Once the reads succeed, one answered fetch hides the notice.
        credentials->failReads = false;
        QVERIFY(fetch());
        QVERIFY(!notice->isVisible());
    }

    // Every notice of the home screen is the station's own short sentence in the language shown:
    // no path and none of the system's words (they are in its details), and at most two lines in
    // the smallest window.
    void noticesAreShortAndInTheOperatorsLanguage()
    {
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        ref.set(reportListProvider, QList<Report>{report("a", 135, true), report("b", 59, false)});
        const QString error = QStringLiteral("disk I/O error");
        const QString aside = QStringLiteral(
            "/home/station/.local/share/TARV/station_state.damaged-20240501-090000.sqlite");
        const QString state =
            QStringLiteral("/home/station/.local/share/TARV/station_state.sqlite");
        const QString log = QStringLiteral("/home/station/.local/share/TARV/logs.sqlite");
        const QString settings = QStringLiteral("/home/station/.config/TARV/TARV Printer.conf");
        const QString refused = QStringLiteral("Connection refused");
        // Five stored-file problems plus a fetch health of three failures give six notices.
        raiseStoredFileNotice(ref, {StoredFile::state, StoredFileProblem::movedAside, aside});
        raiseStoredFileNotice(ref, {StoredFile::state, StoredFileProblem::unwritable, error});
        raiseStoredFileNotice(ref, {StoredFile::state, StoredFileProblem::newer, state});
        raiseStoredFileNotice(ref, {StoredFile::log, StoredFileProblem::newer, log});
        raiseStoredFileNotice(ref, {StoredFile::settings, StoredFileProblem::newer, settings});
        ref.set(fetchHealthProvider, FetchHealth{3, refused});
        // The smallest window, where the two-line limit is checked.
        m_window->window->resize(800, 550);
        openHome();
        const auto notices = [this] {
            QList<NoticeBanner *> shown;
            for (auto *notice : m_window->window->findChildren<NoticeBanner *>())
                if (notice->isVisible())
                    shown.append(notice);
            return shown;
        };
        QTRY_COMPARE(notices().size(), 6);
        // Any Latin letter in a Japanese notice means untranslated system text has leaked in.
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        for (const char *locale : {"ja_JP", "en_US"}) {
            QCoro::waitFor(Localization::instance().setLocale(locale));
            // Lets the new texts be laid out before their heights are measured.
            QTest::qWait(0); // laid out again
            for (NoticeBanner *notice : notices()) {
                const QString text = notice->text();
                // No path, disk error or connection error may appear in the short text.
                QVERIFY2(!text.contains(u'/') && !text.contains(error) && !text.contains(refused),
                         qPrintable(text));
                if (QLatin1String(locale) == QLatin1String("ja_JP"))
                    QVERIFY2(!text.contains(latin), qPrintable(text));
                auto *label = notice->findChild<QLabel *>("noticeText");
                // Two line spacings plus 2 px of slack; a taller label wrapped onto a third line.
                QVERIFY2(label->height() <= 2 * label->fontMetrics().lineSpacing() + 2,
                         qPrintable(QStringLiteral("%1: %2 px").arg(text).arg(label->height())));
                // What a technician needs is behind Details.
                QVERIFY(notice->findChild<QPushButton *>("noticeDetailsButton")->isVisible());
            }
            // Detail order: the fetch notice first, then the stored-file notices in the order they
            // were raised.
            const auto details = [&notices](int index) { return notices().at(index)->details(); };
            QVERIFY(details(0).contains(refused));
            QVERIFY(details(1).contains(aside));
            QVERIFY(details(2).contains(error));
            QVERIFY(details(3).contains(state));
        }
    }

    // The state file's problems stay on the screen, in the language shown, while they hold; the
    // one that happened once (the file moved aside) until the operator acknowledges it, across
    // a restart too, and once acknowledged it stays so.
    void aNoticeOfSomethingThatHappenedOnceStaysUntilAcknowledged()
    {
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        ref.set(reportListProvider, QList<Report>{report("a", 135, true), report("b", 59, false)});
        const QString error = QStringLiteral("disk I/O error");
        const QString aside = QStringLiteral(
            "/home/station/.local/share/TARV/station_state.damaged-20240501-090000.sqlite");
        // One problem that happened once and one that lasts.
        raiseStoredFileNotice(ref, {StoredFile::state, StoredFileProblem::movedAside, aside});
        raiseStoredFileNotice(ref, {StoredFile::state, StoredFileProblem::unwritable, error});
        openHome();
        const auto shown = [this] {
            QStringList texts;
            for (auto *notice : m_window->window->findChildren<NoticeBanner *>("storedFileNotice"))
                if (notice->isVisible())
                    texts.append(notice->text());
            return texts;
        };
        const auto acknowledge = [this] {
            for (auto *button :
                 m_window->window->findChildren<QPushButton *>("noticeAcknowledgeButton"))
                if (button->isVisible())
                    return button;
            return static_cast<QPushButton *>(nullptr);
        };
        for (const char *locale : {"ja_JP", "en_US"}) {
            QCoro::waitFor(Localization::instance().setLocale(locale));
            // Both show in the order raised, in each language.
            QCOMPARE(shown(), (QStringList{translate("notice.state_moved_aside"),
                                           translate("notice.state_unwritable")}));
            for (const QSize size : {QSize(800, 550), QSize(1000, 600)}) {
                m_window->window->resize(size);
                screenshot(QStringLiteral("home-state-file-%1-%2x%3.png")
                               .arg(QString::fromLatin1(locale).left(2))
                               .arg(size.width())
                               .arg(size.height()));
            }
        }
        // A lasting condition is not acknowledged: it goes when it ends.
        const auto notices = m_window->window->findChildren<NoticeBanner *>("storedFileNotice");
        QCOMPARE(notices.size(), 2);
        // Only the one-time notice has an acknowledge button.
        QVERIFY(notices.at(0)->findChild<QPushButton *>("noticeAcknowledgeButton")->isVisible());
        QVERIFY(!notices.at(1)->findChild<QPushButton *>("noticeAcknowledgeButton")->isVisible());
        // Ending the lasting condition removes its notice.
        clearStoredFileNotice(ref, StoredFile::state, StoredFileProblem::unwritable);
        QTRY_COMPARE(shown(), QStringList{translate("notice.state_moved_aside")});
        // The button is found but not clicked before the restart.
        QVERIFY(acknowledge());

        // A restart before it was read: it is told again.
        const auto restart = [this] {
            // The old store is kept so its values can be copied into the new window's store; the
            // notices are carried across the restart that way.
            auto store = m_window->store;
            m_window.reset();
            m_window = std::make_unique<HomeTestWindow>();
            m_window->store->stored = store->stored;
            // Preferences must be rebuilt over the new window's store.
            Preferences::resetInstance();
            // Notices saved in the store are raised again before the page opens.
            QCoro::waitFor(restoreStoredFileNotices(m_window->ref()));
            m_window->ref().set(serviceStartedProvider, true);
            openHome();
        };
        // Not yet acknowledged, so the one-time notice is shown again.
        restart();
        QTRY_COMPARE(shown(), QStringList{translate("notice.state_moved_aside")});
        QTest::mouseClick(acknowledge(), Qt::LeftButton);
        QTRY_VERIFY(shown().isEmpty());
        // A second restart after the click; 50 ms gives any notice time to come back before the
        // check.
        restart();
        QTest::qWait(50);
        QVERIFY(shown().isEmpty());
    }

    void thePollStartsTwoSecondsAfterTheScreenShowsAndStopsWhenItGoes()
    {
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        auto timer = ref.read(timerControllerProvider);
        openHome();
        // At 1900 ms the poll has not started; the next 100 ms reaches the two seconds.
        m_window->clock->advance(1900ms);
        QVERIFY(!timer->isRunning());
        m_window->clock->advance(100ms);
        QVERIFY(timer->isRunning());
        // Starting the poll also stores that the service is on.
        QTRY_COMPARE(m_window->store->stored.value("start_service_key"), QVariant(true));

        // Leaving the home page stops the poll.
        m_window->navigator->pushNamedAndRemoveAll(QStringLiteral("/login"));
        QTRY_VERIFY(!timer->isRunning());
    }

    void withoutTheServiceThePollWaitsForTheForm()
    {
        auto timer = m_window->ref().read(timerControllerProvider);
        HomePage *page = openHome();
        // Five seconds without the service still leave the poll stopped.
        m_window->clock->advance(5s);
        QVERIFY(!timer->isRunning());

        // Saving the form starts the poll and brings up the table.
        QTest::mouseClick(page->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_VERIFY(timer->isRunning());
        QTRY_VERIFY(page->findChild<QWidget *>("reportTable"));
    }

    // Beside the poll's gauge the header says when the next check is; until the first
    // report the table says what it waits for.
    void theHeaderSaysWhenTheNextCheckIs_data()
    {
        // The expected header text for each locale once 18 seconds of the poll's period have
        // passed.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("nextCheck");
        QTest::newRow("English") << "en_US"
                                 << "Next check in 42 s";
        QTest::newRow("Japanese") << "ja_JP"
                                  << "次の確認まで 42 秒";
    }

    void theHeaderSaysWhenTheNextCheckIs()
    {
        QFETCH(QString, locale);
        QFETCH(QString, nextCheck);
        QCoro::waitFor(Localization::instance().setLocale(locale));
        m_window->ref().set(serviceStartedProvider, true);
        openHome();
        QTRY_VERIFY(m_window->window->findChild<QWidget *>("reportTable"));
        auto *waiting = m_window->window->findChild<QLabel *>("waitingForReports");
        QVERIFY(waiting->isVisible());
        QCOMPARE(waiting->text(), translate("home.waiting_for_services"));
        // The waiting label's accessible name matches its text.
        QCOMPARE(waiting->accessibleName(), waiting->text());

        // The poll starts two seconds after the screen shows; 18 seconds of its period pass.
        const auto timer = m_window->ref().read(timerControllerProvider);
        m_window->clock->advance(2s);
        QTRY_VERIFY(timer->isRunning());
        // 18 seconds after the poll starts the header reads 42 s, so the countdown began at 60: 60
        // − 18 = 42.
        m_window->clock->advance(18s);
        auto *label = m_window->window->findChild<QLabel *>("nextCheck");
        QTRY_COMPARE(label->text(), nextCheck);
        QVERIFY(label->isVisible());

        // Each second the countdown says the seconds left, down to a single digit; its text
        // repaints it and lays out nothing around it.
        {
            // Counts layout requests only inside this block; the counter is destroyed when the
            // block ends.
            EventCount layouts(QEvent::LayoutRequest);
            // From 41 down to 9, 33 ticks, including the step from two digits to one.
            for (int seconds = 41; seconds >= 9; --seconds) {
                m_window->clock->advance(1s);
                QTRY_COMPARE(label->text(),
                             translate("home.next_check", {QString::number(seconds)}));
            }
            // Delivers any posted layout request before the count is compared with zero.
            QTest::qWait(0);
            QCOMPARE(layouts.count, 0);
        }

        // The first report hides the waiting label.
        m_window->ref().set(reportListProvider, QList<Report>{report("a", 135, true)});
        QTRY_VERIFY(!waiting->isVisible());
        for (const QSize size : {QSize(800, 550), QSize(1000, 600)}) {
            m_window->window->resize(size);
            screenshot(QStringLiteral("home-next-check-%1-%2x%3.png")
                           .arg(locale.left(2))
                           .arg(size.width())
                           .arg(size.height()));
        }
    }
};

// QTEST_MAIN creates the application and runs the slots in order.
QTEST_MAIN(HomeScreenTest)
#include "home_screen_test.moc"

// The home screen: which body shows, the life of the poll, the header's countdown and the
// notices of failing fetches and of the stored files.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/features/home/presentation/pages/language_cells.h"
#include "ui/features/home/presentation/pages/homepage.h"

#include "home_screen_fixture.h"
#include "home_test_window.h"

#include "core/platform/logging/log_sink.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/storage/stored_file_notices.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "fake_credential_store.h"
#include "fake_printing.h"
#include "simulator_requests.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(StoredFile)

using namespace std::chrono_literals;

namespace {

// Counts the events of one type that reach any object while it is installed on the application.
class EventCount final : public QObject
{
public:
    explicit EventCount(QEvent::Type type) : m_type(type) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

} // namespace

class HomeScreenTest final : public QObject, private HomeScreenFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoro::waitFor(Localization::instance().setLocale("en_US")); }
    void init() { m_window = std::make_unique<HomeTestWindow>(); }
    void cleanup()
    {
        m_window.reset();
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
    }

    void beforeTheServiceTheFormShowsAndNoTable()
    {
        m_window->printing->printers = {{"ipp://localhost/printers/Office", "Office"}};
        m_window->ref().set(selectedPrinterUrlProvider,
                            QStringLiteral("ipp://localhost/printers/Office"));
        m_window->window->resize(1000, 760); // the whole form, unscrolled, for the screenshot
        HomePage *page = openHome();
        QCOMPARE(texts("selectPrinterHeading"), QStringList{translate("general.select_printer")});
        auto *form = page->findChild<QWidget *>("printerInfoForm");
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->property("variant").toString(), QStringLiteral("home"));
        QVERIFY(!page->findChild<QWidget *>("reportTable"));
        screenshot(QStringLiteral("settings-form-%1.png")
                       .arg(Localization::instance().localeName().left(2)));

        // Relabelled in the other language.
        QCoro::waitFor(Localization::instance().setLocale("ja_JP"));
        m_window->ref().set(languageBoolListProvider, QList<bool>{true, false});
        QCOMPARE(texts("selectPrinterHeading"), QStringList{translate("general.select_printer")});
        screenshot(QStringLiteral("settings-form-ja.png"));
    }

    // A locked keyring fails every fetch: from the third failure in a row the screen says so, in
    // the language shown, until a fetch gets an answer.
    void aNoticeSaysWhatFailsWhileFetchesKeepFailing()
    {
        ServiceSimulator simulator;
        QVERIFY(simulator.listen());
        serveOnVirtualTime(simulator);
        auto credentials = std::make_shared<FakeCredentialStore>();
        credentials->items.insert(QStringLiteral("personal_token"), simulator.issueToken());
        credentials->failReads = true;
        m_window->station.provide<CredentialStorePlugin>(credentials);
        m_window->station.configure("BASE_URL=" + simulator.baseUrl().toString() +
                                    "\nDO_PRINTING=false\n");
        QTemporaryDir logs;
        LogSinkOptions options;
        options.databasePath = logs.filePath(QStringLiteral("logs.sqlite"));
        Ref ref = m_window->ref();
        ref.set(logProvider, std::make_shared<LogSink>(options));
        ref.read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref.set(serviceStartedProvider, true);
        ref.set(reportListProvider, QList<Report>{report("a", 135, true), report("b", 59, false)});
        openHome();
        auto *notice = m_window->window->findChild<QLabel *>("fetchFailingNotice");
        QVERIFY(notice);
        const auto fetch = [&ref] {
            return !awaitOutcome(ref.read(homePageServiceProvider)->engine()->fetch()).failed();
        };
        for (int failures = 1; failures <= 3; ++failures) {
            QVERIFY(!notice->isVisible());
            QVERIFY(fetch());
        }
        QVERIFY(notice->isVisible());
        const QString reason = QStringLiteral("The credential store could not read: it is locked");
        QCOMPARE(notice->text(), translate("home.fetch_failing", {reason}));
        QCOMPARE(notice->accessibleName(), notice->text());

        for (const char *locale : {"ja_JP", "en_US"}) {
            QCoro::waitFor(Localization::instance().setLocale(locale));
            QCOMPARE(notice->text(), translate("home.fetch_failing", {reason}));
            for (const QSize size : {QSize(800, 550), QSize(1000, 600)}) {
                m_window->window->resize(size);
                screenshot(QStringLiteral("home-fetch-failing-%1-%2x%3.png")
                               .arg(QString::fromLatin1(locale).left(2))
                               .arg(size.width())
                               .arg(size.height()));
            }
        }

        credentials->failReads = false;
        QVERIFY(fetch());
        QVERIFY(!notice->isVisible());
    }

    // The state file's problems stay on the screen, in the language shown, while they hold.
    void theStateFilesNoticesStayWhileTheyHold()
    {
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        ref.set(reportListProvider, QList<Report>{report("a", 135, true), report("b", 59, false)});
        const QString error = QStringLiteral("disk I/O error");
        const QString aside = QStringLiteral(
            "/home/station/.local/share/TARV/station_state.damaged-20240501-090000.sqlite");
        raiseStoredFileNotice(ref, {StoredFile::state, StoredFileProblem::movedAside, aside});
        raiseStoredFileNotice(ref, {StoredFile::state, StoredFileProblem::unwritable, error});
        openHome();
        const auto shown = [this] {
            QStringList texts;
            for (auto *label : m_window->window->findChildren<QLabel *>("storedFileNotice"))
                if (label->isVisible())
                    texts.append(label->text());
            return texts;
        };
        for (const char *locale : {"ja_JP", "en_US"}) {
            QCoro::waitFor(Localization::instance().setLocale(locale));
            QCOMPARE(shown(), (QStringList{translate("stored_file.state_moved_aside", {aside}),
                                           translate("stored_file.state_unwritable", {error})}));
            for (const QSize size : {QSize(800, 550), QSize(1000, 600)}) {
                m_window->window->resize(size);
                screenshot(QStringLiteral("home-state-file-%1-%2x%3.png")
                               .arg(QString::fromLatin1(locale).left(2))
                               .arg(size.width())
                               .arg(size.height()));
            }
        }
        clearStoredFileNotice(ref, StoredFile::state, StoredFileProblem::unwritable);
        QCOMPARE(shown(), QStringList{translate("stored_file.state_moved_aside", {aside})});

        // A file of a newer program: the station prints nothing and says why.
        clearStoredFileNotice(ref, StoredFile::state, StoredFileProblem::movedAside);
        const QString path = QStringLiteral("/home/station/.local/share/TARV/station_state.sqlite");
        raiseStoredFileNotice(ref, {StoredFile::state, StoredFileProblem::newer, path});
        for (const char *locale : {"ja_JP", "en_US"}) {
            QCoro::waitFor(Localization::instance().setLocale(locale));
            QCOMPARE(shown(), QStringList{translate("stored_file.state_newer", {path})});
            m_window->window->resize(800, 550);
            screenshot(QStringLiteral("home-state-file-newer-%1-800x550.png")
                           .arg(QString::fromLatin1(locale).left(2)));
        }
    }

    // The log and the settings of a newer program: the operator reads which file and what the
    // station does without it, in the language shown.
    void aLogOrSettingsFileOfANewerProgramIsToldOnTheScreen_data()
    {
        QTest::addColumn<StoredFile>("file");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("log") << StoredFile::log
                             << QStringLiteral("/home/station/.local/share/TARV/logs.sqlite")
                             << QStringLiteral("stored_file.log_newer");
        QTest::newRow("settings") << StoredFile::settings
                                  << QStringLiteral("/home/station/.config/TARV/TARV Printer.conf")
                                  << QStringLiteral("stored_file.settings_newer");
    }

    void aLogOrSettingsFileOfANewerProgramIsToldOnTheScreen()
    {
        QFETCH(StoredFile, file);
        QFETCH(QString, path);
        QFETCH(QString, text);
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        ref.set(reportListProvider, QList<Report>{report("a", 135, true), report("b", 59, false)});
        raiseStoredFileNotice(ref, {file, StoredFileProblem::newer, path});
        openHome();
        for (const char *locale : {"ja_JP", "en_US"}) {
            QCoro::waitFor(Localization::instance().setLocale(locale));
            QCOMPARE(texts("storedFileNotice"), QStringList{translate(text, {path})});
            QVERIFY(texts("storedFileNotice")[0].contains(path));
            m_window->window->resize(800, 550);
            screenshot(QStringLiteral("home-%1-newer-%2-800x550.png")
                           .arg(QLatin1String(QTest::currentDataTag()),
                                QString::fromLatin1(locale).left(2)));
        }
    }

    void thePollStartsTwoSecondsAfterTheScreenShowsAndStopsWhenItGoes()
    {
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        auto timer = ref.read(timerControllerProvider);
        openHome();
        m_window->clock->advance(1900ms);
        QVERIFY(!timer->isRunning());
        m_window->clock->advance(100ms);
        QVERIFY(timer->isRunning());
        QTRY_COMPARE(m_window->store->stored.value("start_service_key"), QVariant(true));

        m_window->navigator->pushNamedAndRemoveAll(QStringLiteral("/login"));
        QTRY_VERIFY(!timer->isRunning());
    }

    void withoutTheServiceThePollWaitsForTheForm()
    {
        auto timer = m_window->ref().read(timerControllerProvider);
        HomePage *page = openHome();
        m_window->clock->advance(5s);
        QVERIFY(!timer->isRunning());

        QTest::mouseClick(page->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_VERIFY(timer->isRunning());
        QTRY_VERIFY(page->findChild<QWidget *>("reportTable"));
    }

    // Beside the poll's gauge the header says when the next check is; until the first
    // report the table says what it waits for.
    void theHeaderSaysWhenTheNextCheckIs_data()
    {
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
        QCOMPARE(waiting->accessibleName(), waiting->text());

        // The poll starts two seconds after the screen shows; 18 seconds of its period pass.
        const auto timer = m_window->ref().read(timerControllerProvider);
        m_window->clock->advance(2s);
        QTRY_VERIFY(timer->isRunning());
        m_window->clock->advance(18s);
        auto *label = m_window->window->findChild<QLabel *>("nextCheck");
        QTRY_COMPARE(label->text(), nextCheck);
        QVERIFY(label->isVisible());

        // Each second the countdown says the seconds left, down to a single digit; its text
        // repaints it and lays out nothing around it.
        {
            EventCount layouts(QEvent::LayoutRequest);
            for (int seconds = 41; seconds >= 9; --seconds) {
                m_window->clock->advance(1s);
                QTRY_COMPARE(label->text(),
                             translate("home.next_check", {QString::number(seconds)}));
            }
            QTest::qWait(0);
            QCOMPARE(layouts.count, 0);
        }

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

QTEST_MAIN(HomeScreenTest)
#include "home_screen_test.moc"

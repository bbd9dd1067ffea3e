// The home screen's top bar: the printer's state, the printing animation, the logs button, the
// settings button and its dialog, the logout confirmation, and the row's fit on narrow windows.
#include "core/features/home/engine/printer_monitor.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/features/home/presentation/pages/language_cells.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/logging/log_sink.h"
#include "ui/common_widgets/appbar_widget.h"
#include "ui/common_widgets/printing_animation.h"
#include "ui/platform/logging/log_viewer_page.h"

#include "fake_credential_store.h"
#include "fake_printing.h"
#include "home_test_window.h"
#include "mapped_files.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// Registers PrinterStatus with the meta-type system, which QTest needs before it can be a data
// column.
Q_DECLARE_METATYPE(PrinterStatus)

class AppBarTest final : public QObject
{
    Q_OBJECT

private:
    // A new window for each test, made in init and destroyed in cleanup.
    std::unique_ptr<HomeTestWindow> m_window;
    // Holds a personal_token from init, so logout has a token to remove.
    std::shared_ptr<FakeCredentialStore> m_credentials;
    // One folder for the test object's whole run; each init points a new LogSink at the same
    // logs.sqlite inside it.
    QTemporaryDir m_logFolder;
    // Null until openBar, so button() and every lookup on the bar need openBar first.
    PrintAppBar *m_bar = nullptr;

    // Pushes a new bar under the /home route and waits until it is shown, since visibility and
    // layout settle only as events are handled.
    void openBar()
    {
        m_bar = new PrintAppBar(true);
        m_window->navigator->push(m_bar, QStringLiteral("/home"));
        QTRY_VERIFY(m_bar->isVisible());
    }
    // Finds the button by object name; null if no child has it.
    QPushButton *button(const char *name) { return m_bar->findChild<QPushButton *>(name); }
    // The last dialog the navigator lists is taken as the topmost; null when none is open.
    QDialog *openDialog()
    {
        const QList<QDialog *> dialogs = m_window->navigator->openDialogs();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }
    // With the screenshot folder set, the widget as it looks now goes there, in English and
    // in Japanese ("%1" in the name becomes the language).
    void screenshot(QWidget *widget, const QString &name)
    {
        const QString folder = qEnvironmentVariable("TARV_SCREENSHOT_DIR");
        // Without the variable the method does nothing, so ordinary runs write no files.
        if (folder.isEmpty())
            return;
        for (const char *locale : {"en_US", "ja_JP"}) {
            QCoro::waitFor(Localization::instance().setLocale(QLatin1String(locale)));
            const bool japanese = QLatin1String(locale) == QLatin1String("ja_JP");
            // The language cell is set alongside the locale, with the first entry true for
            // Japanese.
            m_window->ref().set(languageBoolListProvider, QList<bool>{japanese, !japanese});
            // Gives the bar time to lay out and repaint in the new language before it is grabbed.
            QTest::qWait(100);
            // The first two letters name the file: "app-bar-printing-%1.png" in en_US becomes
            // "app-bar-printing-en.png".
            const QString language = QString::fromLatin1(locale).left(2);
            QVERIFY(widget->grab().save(QDir(folder).filePath(name.arg(language))));
        }
        // Back to English, which the rest of each test compares against.
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
    }

private slots:
    // Labels and dialog texts below are compared in English.
    void initTestCase() { QCoro::waitFor(Localization::instance().setLocale("en_US")); }
    void init()
    {
        m_window = std::make_unique<HomeTestWindow>();
        m_credentials = std::make_shared<FakeCredentialStore>();
        m_credentials->items.insert(QStringLiteral("personal_token"), QStringLiteral("token"));
        m_window->station.provide<CredentialStorePlugin>(m_credentials);
        LogSinkOptions options;
        options.databasePath = m_logFolder.filePath(QStringLiteral("logs.sqlite"));
        // Each window gets its own sink, which the logs page reads.
        m_window->ref().set(logProvider, std::make_shared<LogSink>(options));
    }
    void cleanup() { m_window.reset(); }

    // The animation's library stays out of the start-up: the first animation made loads it.
    void theAnimationLibraryComesWithTheFirstAnimation()
    {
        // Checked before this test makes any bar; slots run in declaration order, so this must
        // stay the first test that opens one, or an earlier animation will already have mapped the
        // library.
        QVERIFY2(!isMappedInThisProcess("/librlottie"),
                 "rlottie was loaded before any animation was made");
        openBar();
        QVERIFY(m_bar->findChild<PrintingAnimation *>()->isLoaded());
        QVERIFY(isMappedInThisProcess("/librlottie"));
    }

    void theAnimationPlaysOnlyWhileShown()
    {
        openBar();
        auto *animation = m_bar->findChild<PrintingAnimation *>();
        QVERIFY(animation && animation->isLoaded());
        // Loaded but not shown yet, so a second on the fake clock must render nothing.
        QVERIFY(!animation->isVisible());
        m_window->clock->advance(1s);
        QCOMPARE(animation->renderedFrames(), 0);

        // As a print runs: the animation on, Settings grey.
        m_window->ref().set(showAnimationProvider, true);
        m_window->ref().set(isPrintingBoolProvider, true);
        // Polled, letting events run until the animation shows.
        QTRY_VERIFY(animation->isVisible());
        m_window->clock->advance(1s);
        const qint64 played = animation->renderedFrames();
        // A threshold of 25 leaves room for a few frames dropped from the one second's worth.
        QVERIFY2(played >= 25, qPrintable(QString::number(played))); // 30 frames a second
        QCOMPARE(animation->size(), QSize(50, 50));
        // The logs button is shown too, so the screenshot has the fullest bar.
        m_window->ref().set(showLoggerButtonProvider, true);
        screenshot(m_bar, QStringLiteral("app-bar-printing-%1.png"));

        m_window->ref().set(showAnimationProvider, false);
        QTRY_VERIFY(!animation->isVisible());
        m_window->clock->advance(1s);
        // Hidden, it renders no further frame over another second.
        QCOMPARE(animation->renderedFrames(), played);
    }

    void theLogsButtonTakesNoRoomWhileHidden()
    {
        openBar();
        // Left edge in the bar's coordinates; right adds the button's width.
        const auto left = [this](const char *name) {
            return button(name)->mapTo(m_bar, QPoint()).x();
        };
        const auto right = [&](const char *name) { return left(name) + button(name)->width(); };
        // The gap between Settings and Logout is taken as the row's spacing, expected between 1
        // and 16.
        const int spacing = left("logoutButton") - right("settingsButton");
        QVERIFY(!button("loggerButton")->isVisible());
        QVERIFY(spacing > 0 && spacing <= 16);
        const int settingsLeft = left("settingsButton");
        const int logoutLeft = left("logoutButton");

        // Shown, it comes first and the other two keep their places at the right end.
        m_window->ref().set(showLoggerButtonProvider, true);
        QTRY_VERIFY(button("loggerButton")->isVisible());
        // Shown, the logs button sits one spacing before Settings.
        QTRY_COMPARE(right("loggerButton") + spacing, left("settingsButton"));
        QCOMPARE(left("settingsButton"), settingsLeft);
        QCOMPARE(left("logoutButton"), logoutLeft);
        // Hidden again, nothing is left in its place.
        m_window->ref().set(showLoggerButtonProvider, false);
        QTRY_VERIFY(!button("loggerButton")->isVisible());
        QCOMPARE(left("settingsButton"), settingsLeft);
        QCOMPARE(right("settingsButton") + spacing, left("logoutButton"));
        m_window->ref().set(showLoggerButtonProvider, true);
        QTRY_VERIFY(button("loggerButton")->isVisible());

        const auto sink = m_window->ref().read(logProvider);
        // Two records, one with Japanese text, so the page has at least two rows to show.
        sink->add(LogLevel::Info,
                  QStringLiteral("Printed report 1042 (品川 300 あ 12-34) on Office"));
        sink->add(LogLevel::Error,
                  QStringLiteral("Printing report 1043 failed: the printer Office is not "
                                 "accepting jobs"));
        QTest::mouseClick(button("loggerButton"), Qt::LeftButton);
        auto *page = qobject_cast<LogViewerPage *>(m_window->navigator->currentPage());
        QVERIFY(page);
        // The click pushes the logs page under the /logs route on top of the bar.
        QCOMPARE(m_window->navigator->routeNames().last(), QStringLiteral("/logs"));
        // The records are read on the log's worker.
        QTRY_VERIFY(page->findChild<QAbstractItemView *>("logViewerList")->model()->rowCount() >=
                    2);
        // Going back pops the page and leaves the bar current again.
        emit page->backRequested();
        QCOMPARE(m_window->navigator->currentPage(), m_bar);
    }

    void theSettingsButtonFollowsThePrintAndTheService_data()
    {
        QTest::addColumn<bool>("printing");
        QTest::addColumn<bool>("serviceStarted");
        QTest::addColumn<bool>("opensDialog");
        QTest::addColumn<bool>("reloads");
        // While printing the button is disabled, so the click changes nothing; otherwise it
        // reloads the stored settings, and only with the service running does it also open the
        // dialog.
        QTest::newRow("printing: nothing") << true << true << false << false;
        QTest::newRow("before the service: reload only") << false << false << false << true;
        QTest::newRow("service running: dialog and reload") << false << true << true << true;
    }

    void theSettingsButtonFollowsThePrintAndTheService()
    {
        QFETCH(bool, printing);
        QFETCH(bool, serviceStarted);
        QFETCH(bool, opensDialog);
        QFETCH(bool, reloads);
        // The stored delay is 7 and the form shows an edited 3, so a reload shows as the field
        // going back to 7 and the modified flag clearing.
        m_window->store->stored.insert(QStringLiteral("delay_key"), QStringLiteral("7"));
        m_window->ref().read(delayControllerProvider)->setText(QStringLiteral("3"));
        m_window->ref().set(formModifiedProvider, true);
        m_window->ref().set(isPrintingBoolProvider, printing);
        m_window->ref().set(serviceStartedProvider, serviceStarted);
        openBar();
        QCOMPARE(button("settingsButton")->isEnabled(), !printing);

        QTest::mouseClick(button("settingsButton"), Qt::LeftButton);
        // The rows with no dialog have no condition to wait on, so a short fixed wait gives a
        // dialog time to appear before the check.
        QTest::qWait(20);
        QCOMPARE(openDialog() != nullptr, opensDialog);
        const QString expectedDelay = reloads ? QStringLiteral("7") : QStringLiteral("3");
        QTRY_COMPARE(m_window->ref().read(delayControllerProvider)->text(), expectedDelay);
        // The modified flag survives only when printing blocked the click.
        QCOMPARE(m_window->ref().read(formModifiedProvider), printing);
    }

    void closingTheDialogWithUnsavedChangesSaysTheyWereDiscarded_data()
    {
        QTest::addColumn<bool>("saveFirst");
        QTest::addColumn<QStringList>("toastsAfterClose");
        // Closing with the scale edited but unsaved shows the reset toast; after a save, closing
        // shows nothing.
        QTest::newRow("unsaved") << false << QStringList{"general.toast_reset"};
        QTest::newRow("saved") << true << QStringList{};
    }

    void closingTheDialogWithUnsavedChangesSaysTheyWereDiscarded()
    {
        QFETCH(bool, saveFirst);
        QFETCH(QStringList, toastsAfterClose);
        m_window->ref().set(serviceStartedProvider, true);
        // One printer is listed for the dialog to show.
        m_window->printing->printers = {{"ipp://localhost/printers/Office", "Office"}};
        openBar();
        QTest::mouseClick(button("settingsButton"), Qt::LeftButton);
        QTRY_VERIFY(openDialog());
        QDialog *dialog = openDialog();
        QTRY_VERIFY(dialog->isVisible());

        auto *scale = dialog->findChild<QLineEdit *>("scaleField");
        // Selecting all first makes the typed 90 replace the field rather than add to it, which
        // marks the form modified.
        scale->selectAll();
        QTest::keyClicks(scale, "90");
        QVERIFY(m_window->ref().read(formModifiedProvider));
        if (saveFirst) {
            QTest::mouseClick(dialog->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
            QTRY_VERIFY(!m_window->ref().read(formModifiedProvider));
            m_window->clock->advance(3s); // the saved toast goes
            // Waiting for the toasts to empty leaves only what closing adds to compare.
            QTRY_VERIFY(m_window->toasts().isEmpty());
        }
        QTest::mouseClick(dialog->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
        QTRY_VERIFY(!openDialog());
        QStringList expected;
        for (const QString &key : toastsAfterClose)
            expected.append(translate(key));
        QTRY_COMPARE(m_window->toasts(), expected);
    }

    void logoutAsksFirst()
    {
        m_window->ref().set(serviceStartedProvider, true);
        openBar();
        // The click only opens the confirmation; nothing is logged out yet.
        QTest::mouseClick(button("logoutButton"), Qt::LeftButton);
        QTRY_VERIFY(openDialog());
        QDialog *dialog = openDialog();
        auto *no = dialog->findChild<QPushButton *>("logoutNoButton");
        auto *yes = dialog->findChild<QPushButton *>("logoutYesButton");
        QCOMPARE(no->text(), translate("general.no"));
        QCOMPARE(yes->text(), translate("general.yes"));

        // No closes the dialog and keeps the bar and the stored token.
        QTest::mouseClick(no, Qt::LeftButton);
        QTRY_VERIFY(!openDialog());
        QCOMPARE(m_window->navigator->currentPage(), m_bar);
        QVERIFY(m_credentials->items.contains("personal_token"));

        QTest::mouseClick(button("logoutButton"), Qt::LeftButton);
        QTRY_VERIFY(openDialog());
        QTest::mouseClick(openDialog()->findChild<QPushButton *>("logoutYesButton"),
                          Qt::LeftButton);
        // Yes leaves /login as the only route, with no dialog open, the token removed and the
        // service stopped.
        QTRY_COMPARE(m_window->navigator->routeNames(), QStringList{"/login"});
        QVERIFY(m_window->navigator->openDialogs().isEmpty());
        QTRY_VERIFY(!m_credentials->items.contains("personal_token"));
        QVERIFY(!m_window->ref().read(serviceStartedProvider));
    }

    void thePrinterStateIsShownWithItsMessage_data()
    {
        QTest::addColumn<PrinterStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name"); // of the screenshot

        using Q = PrinterQueueState;
        // Each row pairs a status with the state text shown after the printer's name and the name
        // of its screenshot.
        QTest::newRow("ready") << queueStatus(Q::Idle) << "Ready"
                               << "ready";
        QTest::newRow("printing") << queueStatus(Q::Processing, "none", "Printing page 1")
                                  << "Printing"
                                  << "printing";
        QTest::newRow("paused") << queueStatus(Q::Stopped, "paused", "Paused by the office")
                                << "Paused"
                                << "paused";
        // Besides its message, this row differs from "ready" only in the trailing false, which the
        // bar shows as not accepting jobs.
        QTest::newRow("not accepting")
            << queueStatus(Q::Idle, "none", "Rejecting Jobs", false) << "Not accepting jobs"
            << "not-accepting";
        QTest::newRow("offline") << queueStatus(Q::Idle, "offline-report",
                                                "The printer is not responding.")
                                 << "Offline"
                                 << "offline";
        QTest::newRow("out of paper")
            << queueStatus(Q::Idle, "media-empty-error", "Load paper in tray 1") << "Out of paper"
            << "out-of-paper";
        QTest::newRow("jam") << queueStatus(Q::Idle, "media-jam-error", "Paper jam in tray 1")
                             << "Paper jam"
                             << "jam";
        QTest::newRow("door open")
            << queueStatus(Q::Idle, "door-open-error", "Front door open") << "Door open"
            << "door-open";
        QTest::newRow("low toner")
            << queueStatus(Q::Idle, "toner-low-warning", "Black toner low") << "Low toner"
            << "low-toner";
    }
    void thePrinterStateIsShownWithItsMessage()
    {
        QFETCH(PrinterStatus, status);
        QFETCH(QString, text);
        QFETCH(QString, name);
        // Set before openBar, so the bar shows the state when it is first displayed.
        m_window->ref().set(printerStateProvider, printerStateOf(status));
        openBar();
        auto *chip = m_bar->findChild<QWidget *>(QStringLiteral("printerStatus"));
        QVERIFY(chip && chip->isVisible());
        auto *label = chip->findChild<QLabel *>(QStringLiteral("printerStatusText"));
        // The label is the printer's name, a middle dot and the state text, e.g. "TestPrinter ·
        // Paper jam" for the jam row.
        QCOMPARE(label->text(), QStringLiteral("TestPrinter · ") + text);
        // The tooltip carries the queue's own message, falling back to the label when the message
        // is empty.
        QCOMPARE(chip->toolTip(),
                 status.stateMessage.isEmpty() ? label->text() : status.stateMessage);
        QVERIFY(chip->accessibleName().startsWith(label->text()));
        // With an empty message endsWith always holds, so such rows check only the start.
        QVERIFY(chip->accessibleName().endsWith(status.stateMessage));
        screenshot(m_bar, QStringLiteral("app-bar-printer-") + name + QStringLiteral("-%1.png"));

        // A change shows at once, in the language chosen.
        QCoro::waitFor(Localization::instance().setLocale("ja_JP"));
        // With Japanese set, a new state shows in Japanese at once.
        m_window->ref().set(printerStateProvider,
                            printerStateOf(queueStatus(PrinterQueueState::Idle)));
        QCOMPARE(label->text(), QStringLiteral("TestPrinter · 印刷可能"));
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
        // Switching the locale back relabels the chip with no new state set.
        QCOMPARE(label->text(), QStringLiteral("TestPrinter · Ready"));
    }

    void theRowFitsFromEightHundredUnitsInBothLanguages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en_US";
        QTest::newRow("ja") << "ja_JP";
    }

    void theRowFitsFromEightHundredUnitsInBothLanguages()
    {
        QFETCH(QString, locale);
        QCoro::waitFor(Localization::instance().setLocale(locale));
        // The logs button and the animation are both shown, making the widest row.
        m_window->ref().set(showLoggerButtonProvider, true);
        m_window->ref().set(showAnimationProvider, true);
        openBar();
        // Everything inside the bar, the two groups apart.
        const auto fits = [this] {
            QWidget *logout = button("logoutButton");
            const int logoutRight = logout->mapTo(m_bar, QPoint(logout->width(), 0)).x();
            const int animationRight =
                m_bar->findChild<QWidget *>("printingAnimation")->geometry().right();
            return logoutRight <= m_bar->width() &&
                   button("loggerButton")->mapTo(m_bar, QPoint()).x() > animationRight;
        };
        m_window->window->resize(800, 600);
        QTRY_VERIFY(fits());
        // At 800 wide the row fits unscaled.
        QCOMPARE(m_bar->scale(), 1.0);
        m_window->window->resize(560, 600);
        // At 560 the bar shrinks below scale 1 and still fits; at 1000 it returns to 1.
        QTRY_VERIFY(m_bar->scale() < 1.0);
        QTRY_VERIFY(fits());
        m_window->window->resize(1000, 600);
        QTRY_COMPARE(m_bar->scale(), 1.0);
        // Restores English for the tests that follow.
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
    }
};

QTEST_MAIN(AppBarTest)
#include "app_bar_test.moc"

/*
 * Tests what the app shows to the user: snackbars queued by a notice host, the error details and
 * confirmation dialogs opened through the navigator, and overlay toasts. Before each test, init
 * builds a fresh station fixture with fake preferences, switches to English and shows a 1000 by
 * 600 AppRoot. Cleanup destroys the root before the station. Timeouts are checked by advancing the
 * fixture's fake clock rather than by real waiting. Widgets are found by their object names, such
 * as snackbarMessage, snackbarAction and overlayToast.
 */
#include "core/platform/l10n/localization.h"
#include "core/utils/snackbar.h"
#include "ui/my_app.h"
#include "ui/platform/navigation/confirmation_dialog.h"
#include "ui/platform/navigation/error_details_dialog.h"
#include "ui/platform/navigation/navigation_service.h"
#include "ui/platform/navigation/navigator.h"
#include "ui/platform/navigation/notice_host.h"
#include "ui/platform/navigation/overlay_entry.h"

#include "fake_plugins.h"
#include "station_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

class NoticesTest final : public QObject
{
    Q_OBJECT

private:
    // Created first in init and reset last in cleanup, the reverse of the root's lifetime.
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<AppRoot> m_root;

    // Advancing this clock fires the notice and toast timeouts without real waiting.
    FakeClock &clock() const { return m_station->clock(); }

    NoticeHost *host() const { return m_root->app()->noticeHost(); }
    Navigator *navigator() const { return m_root->app()->navigator(); }

    // The message of the notice on screen, or an empty text.
    QString shownMessage() const
    {
        QWidget *notice = host()->currentNotice();
        // A notice that exists but is hidden counts as nothing shown.
        if (!notice || !notice->isVisible())
            return {};
        return notice->findChild<QLabel *>("snackbarMessage")->text();
    }

    QList<QLabel *> visibleToasts() const
    {
        QList<QLabel *> toasts;
        for (auto *toast : navigator()->overlay()->findChildren<QLabel *>("overlayToast")) {
            if (toast->isVisible())
                toasts.append(toast);
        }
        return toasts;
    }

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        // Fake preferences are provided to the fixture before the AppRoot is built.
        m_station->provide<PreferencesPlugin>(std::make_shared<FakePreferences>());
        // Runs the asynchronous locale switch to its end, so translate() gives English texts in
        // every test.
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
        m_root = std::make_unique<AppRoot>();
        // A fixed size keeps the toast geometry predictable; an overlay 1000 wide puts a toast 300
        // in from each side.
        m_root->resize(1000, 600);
        m_root->show();
    }

    void cleanup()
    {
        m_root.reset();
        m_station.reset();
    }

    void aPlainNoticeClosesByItselfAfterFiveSeconds()
    {
        // A notice without details is not persistent and has no buttons.
        showSnackbar({"No internet connection", SnackbarType::danger, std::nullopt});
        QCOMPARE(shownMessage(), QStringLiteral("No internet connection"));
        QWidget *notice = host()->currentNotice();
        QVERIFY(!notice->property("persistent").toBool());
        QVERIFY(notice->findChildren<QPushButton *>().isEmpty());
        // After 4900 ms it still shows; the next 100 ms reach 5 s and close it.
        clock().advance(4900ms);
        QCOMPARE(shownMessage(), QStringLiteral("No internet connection"));
        clock().advance(100ms);
        QCOMPARE(host()->currentNotice(), nullptr);
    }

    void aNoticeWithDetailsStaysAndHoldsTheNextOnesBack()
    {
        // Details make the notice persistent, and the second notice waits in the queue behind it.
        showSnackbar({"An error occurred", SnackbarType::danger, QString("HTTP 500")});
        showSnackbar({"second", SnackbarType::danger, std::nullopt});
        QWidget *notice = host()->currentNotice();
        QVERIFY(notice->property("persistent").toBool());
        auto *action = notice->findChild<QPushButton *>("snackbarAction");
        QCOMPARE(action->text(), translate("error.view_details"));
        QCOMPARE(action->accessibleName(), action->text());

        // Ten minutes of clock time leave a persistent notice in place.
        clock().advance(10min);
        QCOMPARE(shownMessage(), QStringLiteral("An error occurred"));
        // Dismissing brings up the queued notice without opening the details dialog; that notice
        // then closes after 5 s like any plain one.
        QTest::mouseClick(notice->findChild<QPushButton *>("snackbarDismiss"), Qt::LeftButton);
        QCOMPARE(shownMessage(), QStringLiteral("second"));
        QVERIFY(navigator()->openDialogs().isEmpty());
        clock().advance(5s);
        QCOMPARE(host()->currentNotice(), nullptr);
    }

    void threeNoticesShowOneAfterTheOther()
    {
        for (const char *message : {"first", "second", "third"})
            showSnackbar({message, SnackbarType::danger, std::nullopt});
        QStringList seen;
        // Samples once per clock second for 16 seconds; at 5 s each, seconds 0 to 14 show exactly
        // one notice and second 15 shows none.
        for (int second = 0; second < 16; ++second) {
            const auto notices = host()->findChildren<QWidget *>("snackbar");
            QCOMPARE(std::count_if(notices.begin(), notices.end(),
                                   [](QWidget *notice) { return notice->isVisible(); }),
                     second < 15 ? 1 : 0);
            // A message is recorded only when it differs from the last one, so each notice appears
            // once, in order.
            if (const QString message = shownMessage();
                !message.isEmpty() && (seen.isEmpty() || seen.last() != message))
                seen.append(message);
            clock().advance(1s);
        }
        QCOMPARE(seen, (QStringList{"first", "second", "third"}));
        QCOMPARE(host()->currentNotice(), nullptr);
    }

    void theDetailsActionOpensTheDetailsAndCopies()
    {
        // Multi-line details with markup must reach the clipboard exactly as given.
        const QString details = "Status: 500\nBody: <html>Internal error</html>";
        showSnackbar({"An error occurred", SnackbarType::danger, details});
        showSnackbar({"next", SnackbarType::danger, std::nullopt});
        // The details action opens the dialog and also moves on to the queued notice.
        QTest::mouseClick(host()->currentNotice()->findChild<QPushButton *>("snackbarAction"),
                          Qt::LeftButton);
        QCOMPARE(shownMessage(), QStringLiteral("next"));
        QCOMPARE(navigator()->openDialogs().size(), 1);
        auto *dialog = qobject_cast<ErrorDetailsDialog *>(navigator()->openDialogs().first());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(),
                 translate("error.details_title"));

        // A different text is put on the clipboard first, so the copy is seen to replace it.
        QGuiApplication::clipboard()->setText("something else");
        auto *copy = dialog->findChild<QPushButton *>("copyButton");
        QCOMPARE(copy->text(), translate("general.copy"));
        // On each of two presses the details are copied again, and the button stays enabled with
        // the copied label.
        for (int press = 0; press < 2; ++press) {
            QTest::mouseClick(copy, Qt::LeftButton);
            QCOMPARE(QGuiApplication::clipboard()->text(), details);
            QCOMPARE(copy->text(), translate("general.copied"));
            QCOMPARE(copy->accessibleName(), translate("general.copied"));
            QVERIFY(copy->isEnabled());
        }
        // The copied label does not revert, even after an hour of clock time.
        clock().advance(1h);
        QCOMPARE(copy->text(), translate("general.copied"));

        auto *close = dialog->findChild<QPushButton *>("closeButton");
        QCOMPARE(close->text(), translate("general.close"));
        QTest::mouseClick(close, Qt::LeftButton);
        // Closing can finish after the click returns, so the check is retried until no dialog is
        // left.
        QTRY_VERIFY(navigator()->openDialogs().isEmpty());
    }

    void theErrorDetailsDialogCompletesWhenClosed()
    {
        // The dialog opens straight away, and the returned result is awaited later.
        auto shown = showErrorDetailsDialog("trace");
        QCOMPARE(navigator()->openDialogs().size(), 1);
        auto *dialog = qobject_cast<ErrorDetailsDialog *>(navigator()->openDialogs().first());
        QVERIFY(!dialog->copied());
        // Popping closes the dialog, which lets the awaited result complete.
        navigator()->pop();
        QCoro::waitFor(std::move(shown));
        QVERIFY(navigator()->openDialogs().isEmpty());
    }

    // What the dialog shows, and copies, is filtered like a log record.
    void theErrorDetailsShowNoSecrets()
    {
        // The input holds a bearer header and a JSON access token, and neither value may appear in
        // the shown text.
        auto shown = showErrorDetailsDialog(
            "Authorization: Bearer abc.def\nResponse body: {\"access_token\":\"xyz-123\"}");
        auto *dialog = qobject_cast<ErrorDetailsDialog *>(navigator()->openDialogs().first());
        const QString text = dialog->findChild<QPlainTextEdit *>("errorDetailsText")->toPlainText();
        // The shown text and details() hold the same filtered text.
        QCOMPARE(text, dialog->details());
        QVERIFY2(!text.contains("abc.def") && !text.contains("xyz-123"), qPrintable(text));
        // The token's value is replaced by [Filtered] while its key stays.
        QVERIFY2(text.contains("\"access_token\":\"[Filtered]\""), qPrintable(text));
        navigator()->pop();
        QCoro::waitFor(std::move(shown));
    }

    void theConfirmationDialogHasATitleAndOneButton()
    {
        int confirmed = 0;
        // The callback closes the dialog itself, by popping through the global context.
        showConfirmationDialog(
            [&] {
                ++confirmed;
                globalContext()->pop();
            },
            "No internet connection");
        QCOMPARE(navigator()->openDialogs().size(), 1);
        QDialog *dialog = navigator()->openDialogs().first();
        QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(),
                 QStringLiteral("No internet connection"));
        // With only a title given, the body label is empty.
        QCOMPARE(dialog->findChild<QLabel *>("dialogBody")->text(), QString());
        const auto buttons = dialog->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), translate("general.confirm"));
        QCOMPARE(buttons.first()->accessibleName(), translate("general.confirm"));
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QCOMPARE(confirmed, 1);
        QTRY_VERIFY(navigator()->openDialogs().isEmpty());
    }

    void toastsSitInTheMiddleAndGoAfterTwoSeconds()
    {
        showOverlaySnackbar(globalContext(), "Settings saved", ToastAction::save);
        QCOMPARE(visibleToasts().size(), 1);
        QLabel *saved = visibleToasts().first();
        const QRect overlay = navigator()->overlay()->rect();
        // For an overlay 1000 wide this means left at 300 and width 400, with the bottom 20 px
        // above the overlay's bottom.
        QCOMPARE(saved->geometry().left(), int(overlay.width() * 0.3));
        QCOMPARE(saved->geometry().width(), overlay.width() - 2 * int(overlay.width() * 0.3));
        QCOMPARE(saved->geometry().bottom() + 1, overlay.height() - 20);
        QVERIFY(saved->alignment().testFlag(Qt::AlignHCenter));

        clock().advance(1s);
        // A second toast one second later shows beside the first rather than replacing it.
        showOverlaySnackbar(globalContext(), "Changes discarded", ToastAction::reset);
        QCOMPARE(visibleToasts().size(), 2);
        QLabel *reset = visibleToasts().last();
        QCOMPARE(reset->text(), QStringLiteral("Changes discarded"));
        QCOMPARE(navigator()->overlay()->children().last(),
                 static_cast<QObject *>(reset)); // on top

        // The kinds differ in colour: green for saved, red for reset.
        const QColor savedColour = saved->grab().toImage().pixelColor(6, saved->height() / 2);
        const QColor resetColour = reset->grab().toImage().pixelColor(6, reset->height() / 2);
        QVERIFY(savedColour.green() > savedColour.red());
        QVERIFY(resetColour.red() > resetColour.green());

        // The first toast, shown at 0 s, goes at 2 s; the second, shown at 1 s, goes at 3 s.
        clock().advance(1s);
        QCOMPARE(visibleToasts(), QList<QLabel *>{reset});
        clock().advance(1s);
        QVERIFY(visibleToasts().isEmpty());

        // The window resizing moves a toast with it.
        showOverlaySnackbar(globalContext(), "Settings saved", ToastAction::save);
        // The resize is handled through posted events, so they are flushed before the toast's new
        // place is read.
        m_root->resize(800, 550);
        QCoreApplication::sendPostedEvents();
        QLabel *moved = visibleToasts().first();
        QCOMPARE(moved->geometry().left(), int(navigator()->overlay()->width() * 0.3));
        QCOMPARE(moved->geometry().bottom() + 1, navigator()->overlay()->height() - 20);
    }

    void nothingIsShownWithoutANavigator()
    {
        // Without a root there is no navigator, and each of the show calls below must return
        // without showing anything.
        m_root.reset();
        QVERIFY(!globalContext());
        showSnackbar({"lost", SnackbarType::danger, QString("details")});
        showConfirmationDialog([] {}, "title");
        showOverlaySnackbar(globalContext(), "toast", ToastAction::save);
        // The details dialog's result completes even though no dialog could be opened.
        QCoro::waitFor(showErrorDetailsDialog("details"));
        // No top-level window is visible, so nothing was shown.
        const auto windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.begin(), windows.end(),
                             [](QWidget *window) { return window->isVisible(); }));
    }
};

// Each private slot runs as a test, with init and cleanup around it.
QTEST_MAIN(NoticesTest)
#include "notices_test.moc"

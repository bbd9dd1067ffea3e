// Every screen at the window's smallest size (800×550) and its default size (1000×600), in both
// languages: no control or column lies outside the window or under the footer, and what does not
// fit scrolls into view. With TARV_SCREENSHOT_DIR set, each case leaves its screenshot there.
#include "core/features/home/domain/fetch_health.h"
#include "core/features/home/engine/station_health.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/features/home/presentation/pages/language_cells.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/logging/log_sink.h"
#include "core/platform/logging/logger.h"
#include "ui/features/home/presentation/widgets/report_row.h"
#include "ui/features/home/presentation/widgets/settings_dialog.h"
#include "ui/platform/logging/log_viewer_page.h"

#include "home_test_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes test report number n with the id 1040 + n and with start and end minutes of 10 + n.
// Numbers 0 to 11 therefore give distinct ids and times. For example, number 3 gives id "1043",
// minutes ":13:" in both times and a plate ending "12-3". The printed state is passed through
// unchanged, including no value.
Report report(int number, std::optional<bool> printed)
{
    const QString id = QString::number(1040 + number);
    return Report(QStringLiteral("http://127.0.0.1:1/reports/") + id,
                  QStringLiteral("2024-05-01 09:%1:00").arg(10 + number),
                  QStringLiteral("2024-05-01 11:%1:00").arg(10 + number), 125,
                  QStringLiteral("山田 太郎"), QStringLiteral("品川 300 あ 12-%1").arg(number), id,
                  printed);
}

// Decides what the fit check counts as a control. A label counts only when it shows text or a
// picture, so empty labels are skipped. Buttons, line edits, combo boxes, scroll bars and item
// views always count, and any other widget, such as a plain container, does not.
bool isControl(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QScrollBar *>(widget) ||
           qobject_cast<const QAbstractItemView *>(widget);
}

// Gives the widget's rectangle in screen coordinates: its top-left corner mapped to global, with
// its own size. This lets widgets under different parents, and a dialog that is its own window, be
// compared directly.
QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint()), widget->size());
}

// Builds the failure text from the class name, the object name and, for a label, the first 30
// characters of its text. Any other widget leaves the third part empty.
QString describe(const QWidget *widget)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    return QStringLiteral("%1 '%2' %3")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(),
             label ? label->text().left(30) : QString());
}

} // namespace

// Runs one data-driven test over every screen, language and size. init builds a fresh window for
// each data row, and cleanup destroys it and puts the locale back to English.
class ScreenFitTest final : public QObject
{
    Q_OBJECT

private:
    // Holds the station window under test, rebuilt for every data row.
    std::unique_ptr<HomeTestWindow> m_window;
    // Holds the log database's folder. cleanup resets m_window first, so the folder outlives the
    // window whose log sink uses it.
    std::unique_ptr<QTemporaryDir> m_logFolder;

    // Waits until the locale change has finished, then sets the language switch's pair. ja_JP
    // gives {true, false}, and any other locale, such as en_US, gives {false, true}.
    void setLanguage(const QString &locale)
    {
        QCoro::waitFor(Localization::instance().setLocale(locale));
        const bool japanese = locale == QLatin1String("ja_JP");
        m_window->ref().set(languageBoolListProvider, QList<bool>{japanese, !japanese});
    }

    // Replaces the whole navigation stack with /home and waits until that page shows. If it never
    // does, QTRY_VERIFY fails the test after its timeout.
    void openHome(bool serviceStarted)
    {
        m_window->ref().set(serviceStartedProvider, serviceStarted);
        m_window->navigator->pushNamedAndRemoveAll(QStringLiteral("/home"));
        QTRY_VERIFY(m_window->navigator->currentPage()->isVisible());
    }

    // Opens the screen; the widget whose controls are checked (the window, or a dialog).
    QWidget *openScreen(const QString &screen)
    {
        // The first-run screen is home with the service not started and the second of init's two
        // printers preselected. It returns nullptr if the printer drop-down never appears, so the
        // caller's QVERIFY fails.
        if (screen == QLatin1String("first-run")) {
            m_window->ref().set(selectedPrinterUrlProvider,
                                QStringLiteral("ipp://localhost/printers/Office"));
            openHome(false);
            if (!QTest::qWaitFor([this] {
                    auto *printers = m_window->window->findChild<QComboBox *>("dropDownButton");
                    return printers && printers->isVisible();
                }))
                return nullptr;
            return m_window->window.get();
        }
        // Every name beginning with "home" gets the same twelve reports. The two variants also set
        // a failing fetch or a missing-module problem, and both are set before openHome builds the
        // page.
        if (screen.startsWith(QLatin1String("home"))) {
            if (screen == QLatin1String("home-fetch-failing"))
                m_window->ref().set(fetchHealthProvider,
                                    FetchHealth{3, QStringLiteral("Connection refused")});
            if (screen == QLatin1String("home-module-missing")) {
                HealthProblem missing =
                    healthProblem(HealthCause::module, QStringLiteral("tarv_network"), {});
                missing.noticeKey = QStringLiteral("health.module_missing");
                missing.noticeArgument = QStringLiteral("tarv_network");
                m_window->ref().set(healthProblemsProvider, QList<HealthProblem>{missing});
            }
            // Numbers 3 and 8 (n % 5 == 3) are unprinted and 10 and 11 have no printed state. The
            // rest are printed, so rows in all three states appear.
            QList<Report> reports;
            for (int number = 0; number < 12; ++number)
                reports.append(report(number, number % 5 == 3 ? std::optional(false)
                                              : number < 10   ? std::optional(true)
                                                              : std::nullopt));
            m_window->ref().set(reportListProvider, reports);
            openHome(true);
            return m_window->window.get();
        }
        if (screen == QLatin1String("settings")) {
            openHome(true);
            // The dialog's future is not awaited, because it finishes only when the dialog closes.
            // The newest open dialog is the one checked.
            unawaited(m_window->navigator->showDialog(buildSettingsDialog()), "settings dialog");
            const QList<QDialog *> dialogs = m_window->navigator->openDialogs();
            if (dialogs.isEmpty())
                return nullptr;
            QDialog *dialog = dialogs.last();
            if (!QTest::qWaitFor([dialog] { return dialog->isVisible(); }))
                return nullptr;
            return dialog;
        }
        // Any other screen name opens the log viewer. A short info entry and a long error entry go
        // through the window's own sink first, so the viewer has a long line to fit.
        const auto sink = m_window->ref().read(logProvider);
        const Logger logger(sink);
        logger.info(QStringLiteral("Printed report 1042 (品川 300 あ 12-34) on TestPrinter"));
        logger.error(QStringLiteral(
            "Printing report 1043 failed: the printer TestPrinter is not accepting jobs, and the "
            "job was cancelled after twenty seconds without an answer from the print system"));
        auto *page = new LogViewerPage(sink);
        m_window->navigator->push(page, QStringLiteral("/logs"));
        if (!QTest::qWaitFor([page] { return page->isVisible(); }))
            return nullptr;
        return m_window->window.get();
    }

    // Does nothing unless TARV_SCREENSHOT_DIR is set. It waits 100 ms for painting, then draws the
    // dialog at its offset from the window. For example, a dialog at (300,200) over a window at
    // (100,50) is drawn at (200,150). Failing to save fails the test.
    void screenshot(const QString &name, QWidget *dialog)
    {
        const QString folder = qEnvironmentVariable("TARV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(100);
        QWidget *window = m_window->window.get();
        QPixmap picture = window->grab();
        if (dialog) {
            // The dialog is a window of its own: drawn where it stands over the station's.
            QPainter painter(&picture);
            painter.drawPixmap(dialog->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()),
                               dialog->grab());
        }
        QVERIFY(picture.save(QDir(folder).filePath(name)));
    }

private slots:
    // Registers two fake printers and a log sink whose SQLite file sits in a new temporary folder.
    // This gives every row empty logs.
    void init()
    {
        m_window = std::make_unique<HomeTestWindow>();
        m_window->printing->printers = {
            {"ipp://localhost:8634/printers/TestPrinter", "TestPrinter"},
            {"ipp://localhost/printers/Office", "Office"}};
        m_logFolder = std::make_unique<QTemporaryDir>();
        LogSinkOptions options;
        options.databasePath = m_logFolder->filePath(QStringLiteral("logs.sqlite"));
        m_window->ref().set(logProvider, std::make_shared<LogSink>(options));
    }
    void cleanup()
    {
        m_window.reset();
        m_logFolder.reset();
        // Localization is a single shared instance, so every row ends back on en_US before the
        // next one sets its own locale.
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
    }

    // Six screens, two locales and two sizes give 24 rows, named like "settings ja_JP 800x550".
    void everyControlIsInsideTheWindow_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QSize>("size");
        for (const char *screen :
             {"first-run", "home", "home-fetch-failing", "home-module-missing", "settings", "log"})
            for (const char *locale : {"en_US", "ja_JP"})
                for (const QSize size : {QSize(800, 550), QSize(1000, 600)})
                    QTest::addRow("%s %s %dx%d", screen, locale, size.width(), size.height())
                        << screen << locale << size;
    }

    void everyControlIsInsideTheWindow()
    {
        QFETCH(QString, screen);
        QFETCH(QString, locale);
        QFETCH(QSize, size);
        // The window is resized before the screen opens, so its layouts are first built at the
        // size under test.
        m_window->window->resize(size);
        setLanguage(locale);
        QWidget *checked = openScreen(screen);
        QVERIFY(checked);
        QTest::qWait(50); // the layouts settle
        const QRect window = globalRect(m_window->window.get());
        auto *dialog = qobject_cast<QDialog *>(checked);
        // A dialog must lie wholly inside the window, have its centre within 2 pixels of the
        // window's centre on each axis, and show the backdrop behind it.
        if (dialog) {
            QVERIFY2(window.contains(dialog->frameGeometry()), "the dialog leaves the window");
            QVERIFY(qAbs(dialog->frameGeometry().center().x() - window.center().x()) <= 2);
            QVERIFY(qAbs(dialog->frameGeometry().center().y() - window.center().y()) <= 2);
            QVERIFY(m_window->window->findChild<QWidget *>("dialogBackdrop")->isVisible());
        }
        // Names the screenshot after the row, for example "settings-ja-800x550.png".
        screenshot(QStringLiteral("%1-%2-%3x%4.png")
                       .arg(screen, locale.left(2))
                       .arg(size.width())
                       .arg(size.height()),
                   dialog);

        // The printing parameters need no scrolling from the smallest window up: Save, Undo, the
        // language switch and Close lie inside what the scroll area shows as it opens.
        if (screen == QLatin1String("first-run") || screen == QLatin1String("settings")) {
            auto *scroll = checked->findChild<QScrollArea *>(
                screen == QLatin1String("settings") ? "settingsScroll" : "firstRunScroll");
            QVERIFY(scroll);
            // No scrolling is done here. The viewport is clipped to the dialog or window, so these
            // controls must be visible as soon as the screen opens.
            const QRect seen =
                globalRect(scroll->viewport()) & (dialog ? globalRect(dialog) : window);
            for (const char *name : {"saveButton", "undoButton", "languageWidget", "closeButton"}) {
                auto *control = checked->findChild<QWidget *>(name);
                // Only the first-run screen, shown in the window rather than a dialog, may lack
                // closeButton. Any other missing name fails with that name as the message.
                if (!control && QByteArray(name) == "closeButton" && !dialog)
                    continue;
                QVERIFY2(control, name);
                QVERIFY2(seen.contains(globalRect(control)),
                         qPrintable(QStringLiteral("%1 at %2,%3 %4x%5, the view %6,%7 %8x%9")
                                        .arg(QLatin1String(name))
                                        .arg(globalRect(control).x())
                                        .arg(globalRect(control).y())
                                        .arg(control->width())
                                        .arg(control->height())
                                        .arg(seen.x())
                                        .arg(seen.y())
                                        .arg(seen.width())
                                        .arg(seen.height())));
            }
        }

        // The footer is the union of its visible parts. If none shows, the empty rectangle neither
        // contains nor intersects anything, so every control passes the footer check.
        QRect footer;
        for (const char *name : {"appVersionText", "delayText", "userNameText"})
            if (auto *part = checked->findChild<QWidget *>(name); part && part->isVisible())
                footer |= globalRect(part);
        const QRect bounds = dialog ? globalRect(dialog) : window;
        int controls = 0;
        // Each visible control starts from the dialog or window bounds. Every scroll area whose
        // content holds it scrolls it into view with no margin and narrows the area to its
        // viewport, so nested scroll areas narrow it further.
        for (QWidget *widget : checked->findChildren<QWidget *>()) {
            if (!widget->isVisible() || !isControl(widget))
                continue;
            ++controls;
            // What lies in a scrolling area is checked where scrolling brings it.
            QRect shown = bounds;
            for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
                auto *scroll = qobject_cast<QScrollArea *>(up);
                // A scroll area's own scroll bars are not under its content widget. They are
                // therefore skipped here and checked against the bounds alone.
                if (!scroll || !scroll->widget()->isAncestorOf(widget))
                    continue;
                scroll->ensureWidgetVisible(widget, 0, 0);
                shown &= globalRect(scroll->viewport());
            }
            const QRect rect = globalRect(widget);
            QVERIFY2(shown.contains(rect),
                     qPrintable(describe(widget) + QStringLiteral(" lies outside the window")));
            // A control must lie either wholly inside the footer, being one of its parts, or
            // wholly clear of it. Partial overlap fails.
            const bool inFooter = footer.contains(rect);
            QVERIFY2(inFooter || !footer.intersects(rect),
                     qPrintable(describe(widget) + QStringLiteral(" lies under the footer")));
        }
        // At least six controls must have been checked, so a screen that came up nearly empty
        // fails.
        QVERIFY(controls > 5);
        if (screen == QLatin1String("first-run") || screen == QLatin1String("settings"))
            QVERIFY(checked->findChild<QWidget *>("saveButton")->isVisible());
        if (screen.startsWith(QLatin1String("home"))) {
            // The columns: the headings over the row cells, each inside the card.
            const QRect card = globalRect(checked->findChild<QWidget *>("reportTable"));
            for (const char *name : {"printedHeading", "printHeading", "car_numberHeading"})
                QVERIFY2(card.contains(globalRect(checked->findChild<QWidget *>(name))), name);
            const QRect heading = globalRect(checked->findChild<QWidget *>("printedHeading"));
            const auto *row = checked->findChild<ReportRow *>();
            QVERIFY(row);
            // cellRect is in the row's coordinates, so its top-left is mapped to global and keeps
            // its size.
            const auto cellOnScreen = [row](ReportRow::Cell cell) {
                const QRect local = row->cellRect(cell);
                return QRect(row->mapToGlobal(local.topLeft()), local.size());
            };
            const QRect mark = cellOnScreen(ReportRow::Cell::Mark);
            // The printed heading must span exactly the Mark cell's left and right edges. The
            // car-number heading must start where its cell starts.
            QCOMPARE(heading.left(), mark.left());
            QCOMPARE(heading.right(), mark.right());
            const QRect carHeading = globalRect(checked->findChild<QWidget *>("car_numberHeading"));
            QCOMPARE(carHeading.left(), cellOnScreen(ReportRow::Cell::CarNumber).left());
            // The card takes the window's width up to its own, and the notice its width.
            QCOMPARE(card.width(), qMin(900, size.width() - 32));
            auto *notice = checked->findChild<QWidget *>("fetchFailingNotice");
            // The notice shows only on the failing-fetch screen, and then it spans exactly the
            // card's width.
            QCOMPARE(notice->isVisible(), screen == QLatin1String("home-fetch-failing"));
            if (notice->isVisible()) {
                QCOMPARE(globalRect(notice).left(), card.left());
                QCOMPARE(globalRect(notice).right(), card.right());
            }
        }
    }
};

QTEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"

// The home screen's report table: the texts of its rows, the marks of each report's state, the
// rows built one report at a time, the print button and the scroll to the newest row.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "ui/features/home/presentation/pages/homepage.h"
#include "ui/features/home/presentation/widgets/report_texts.h"
#include "ui/features/home/presentation/widgets/table_columns.h"

#include "home_screen_fixture.h"
#include "home_test_window.h"

#include "core/platform/logging/log_sink.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_printing.h"
#include "simulator_requests.h"

#include <QAccessible>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace std::chrono_literals;
using Cell = ReportRow::Cell;

// A Qt Test class: each private slot is one test, and a slot ending in _data supplies the rows
// that its same-named test runs once each. Many tests here drive the page only by setting provider
// values through a Ref from the window and then polling the shown rows.
class ReportTableTest final : public QObject, private HomeScreenFixture
{
    Q_OBJECT

private slots:
    // Runs once before any test. Waiting on the locale change means the first test already sees
    // English texts.
    void initTestCase() { QCoro::waitFor(Localization::instance().setLocale("en_US")); }
    // Runs before each test, so every test gets a fresh window and the provider values set by one
    // test never reach the next.
    void init() { m_window = std::make_unique<HomeTestWindow>(); }
    // Runs after each test. The window goes first, then the locale is set back, because
    // Localization is one shared instance and several tests switch it to ja_JP.
    void cleanup()
    {
        m_window.reset();
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
    }

    // Whole hours come from dividing the minutes by 60 and the rest is the remainder: 135 gives 2
    // hours and 15 minutes, and 59 stays at 0 hours.
    void durationsAreWholeHoursAndTheRestInMinutes_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << qint64(0) << "0h0min";
        QTest::newRow("59") << qint64(59) << "0h59min";
        QTest::newRow("60") << qint64(60) << "1h0min";
        QTest::newRow("135") << qint64(135) << "2h15min";
    }
    // QFETCH reads the current row's values by their column names, so the names must match those
    // given to addColumn.
    void durationsAreWholeHoursAndTheRestInMinutes()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, shown);
        QCOMPARE(report_texts::durationText(minutes), shown);
    }

    // The expected texts keep the month onward and drop the year and the seconds. The separator
    // between date and time is kept as given, and a text that ends early yields only the part it
    // has.
    void startAndEndShowMonthDayAndTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("space") << "2024-05-01 09:30:00"
                               << "05/01 09:30";
        QTest::newRow("T kept") << "2024-05-01T09:30:00"
                                << "05/01T09:30";
        QTest::newRow("short") << "2024-05"
                               << "05";
    }
    void startAndEndShowMonthDayAndTime()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(report_texts::shortDateTime(text), shown);
    }

    // The rows follow the list's order. Printed true shows ✓, false shows ✗, and no try yet shows
    // an empty mark. The texts follow a locale switch without the list changing.
    void theTableListsTheReportsOldestFirstWithTheirMarks()
    {
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        openHome();
        // QTRY_VERIFY keeps processing events and retrying until the table exists or the timeout
        // passes.
        QTRY_VERIFY(m_window->window->findChild<QWidget *>("reportTable"));
        // With no reports there are no rows, yet the header is still built, exactly once.
        QVERIFY(rowTexts(Cell::CarNumber).isEmpty());
        QCOMPARE(m_window->window->findChildren<QWidget *>("tableHeader").size(), 1);
        // Switching to Japanese before the reports arrive means the rows are first built in ja_JP.
        QCoro::waitFor(Localization::instance().setLocale("ja_JP"));

        // The arguments are the id, the minutes (135 later shows as 2h15min) and the printed
        // state, with std::nullopt for a report not yet tried.
        ref.set(reportListProvider, QList<Report>{report("a", 135, true), report("b", 59, false),
                                                  report("c", 0, std::nullopt)});
        QTRY_COMPARE(rowTexts(Cell::Mark), (QStringList{"✓", "✗", ""}));
        // The ✗ row's mark is named by its words in the current language rather than by the
        // symbol.
        QCOMPARE(shownRows().at(1)->cellName(Cell::Mark), QStringLiteral("未印刷"));
        // A screen reader meets the row's texts as its labels, in the order of the screen, the
        // print button between the end and the mark, each where the row paints it.
        ReportRow *failed = shownRows().at(1);
        // Laid out: at least as tall as one line of its mark.
        QTRY_VERIFY(failed->height() >= failed->minimumSizeHint().height());
        // The row must expose its own accessibility interface, with one child per cell plus the
        // print button.
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(failed);
        QVERIFY(row);
        // There are seven children: car number, driver, duration, start, end, print button and
        // mark.
        QCOMPARE(row->childCount(), 7);
        // The row's rectangle in global coordinates, which is the space that
        // QAccessibleInterface::rect reports in.
        const QRect rowOnScreen(failed->mapToGlobal(QPoint(0, 0)), failed->size());
        QStringList heard;
        for (int index = 0; index < row->childCount(); ++index) {
            QAccessibleInterface *child = row->child(index);
            QVERIFY(child);
            // Only index 5, the print button, is a Button. Every other child is static text.
            QCOMPARE(child->role(), index == 5 ? QAccessible::Button : QAccessible::StaticText);
            QCOMPARE(child->parent(), row);
            QCOMPARE(row->indexOfChild(child), index);
            QVERIFY(!child->state().invisible);
            // Each child must lie inside the row as painted. On failure the message prints the
            // child's index and both rectangles.
            QVERIFY2(rowOnScreen.contains(child->rect()),
                     qPrintable(QStringLiteral("%1: %2,%3 %4x%5 outside %6,%7 %8x%9")
                                    .arg(index)
                                    .arg(child->rect().x())
                                    .arg(child->rect().y())
                                    .arg(child->rect().width())
                                    .arg(child->rect().height())
                                    .arg(rowOnScreen.x())
                                    .arg(rowOnScreen.y())
                                    .arg(rowOnScreen.width())
                                    .arg(rowOnScreen.height())));
            // Hit-testing the child's centre must return that same child, so childAt and rect
            // agree on where each cell is.
            QCOMPARE(row->childAt(child->rect().center().x(), child->rect().center().y()), child);
            heard.append(child->text(QAccessible::Name));
        }
        // The start and end shown are the helper's timestamps shortened by shortDateTime. The end
        // keeps its T separator, just as the "T kept" row above expects.
        QCOMPARE(heard,
                 (QStringList{failed->cellText(Cell::CarNumber), failed->cellText(Cell::DriverName),
                              failed->cellText(Cell::Duration), QStringLiteral("05/01 09:30"),
                              QStringLiteral("05/01T11:45"),
                              failed->printButton()->accessibleName(), QStringLiteral("未印刷")}));
        // All three reports from the helper share the same start and end.
        QCOMPARE(rowTexts(Cell::Start), (QStringList(3, "05/01 09:30")));
        QCOMPARE(rowTexts(Cell::End), (QStringList(3, "05/01T11:45")));
        QCOMPARE(rowTexts(Cell::Duration).first(), QStringLiteral("2時間15分"));
        // Three rows give this count of dividers, the same count the next test expects once its
        // list is back to three rows.
        QCOMPARE(m_window->window->findChildren<QWidget *>("rowDivider").size(), 1 + 2);

        QCoro::waitFor(Localization::instance().setLocale("en_US"));
        // The durations are redrawn in English for the same reports: 135, 59 and 0 minutes.
        QCOMPARE(rowTexts(Cell::Duration), (QStringList{"2h15min", "0h59min", "0h0min"}));

        // A new batch goes to the bottom; the rows follow the list.
        ref.set(reportListProvider, QList<Report>{report("b", 59, false), report("c", 0, true),
                                                  report("d", 60, std::nullopt)});
        // In the new list a has left, b keeps ✗, c is now printed and d is new with no try. The
        // marks read in the new list's order.
        QTRY_COMPARE(rowTexts(Cell::Mark), (QStringList{"✗", "✓", ""}));
        QCOMPARE(rowTexts(Cell::Duration).last(), QStringLiteral("1h0min"));
    }

    // The rows follow the changes of the list and of the engine's sets one report at a time: a
    // change of one report builds at most that report's row, and the widgets of the other rows
    // stay the same objects.
    void aChangeOfOneReportBuildsAtMostItsOwnRow()
    {
        // Each report shows its id as its car number, so its row is found by it.
        const auto listed = [](const QString &id, std::optional<bool> printed) {
            // Every report shares the dates, the duration and the driver, so two reports differ
            // only by id and printed state. The port in the URL is 1.
            return Report(QStringLiteral("http://127.0.0.1:1/reports/") + id,
                          QStringLiteral("2024-05-01 09:30:00"),
                          QStringLiteral("2024-05-01 10:30:00"), 60, QStringLiteral("山田 太郎"),
                          id, id, printed);
        };
        // The due time of a pending try. Here only its presence matters, since it turns the mark
        // into ↻.
        const QDateTime nextTry = QDateTime(QDate(2024, 5, 1), QTime(10, 5));
        // One step of the sequence: the list and the three engine sets to apply, the car numbers
        // whose rows may be rebuilt, and the marks expected afterward.
        struct Change
        {
            const char *what;
            QList<Report> reports;
            QSet<QString> printing;
            QSet<QString> held;
            QMap<QString, QDateTime> retries;
            // The car numbers in changed bound the widgets built to changed.size() rows' worth.
            // Every other row from before must keep all of its widgets.
            QStringList changed;
            QStringList marks;
        };
        // From first to second only b turns printed. Third adds d, and fourth drops a and sets c
        // to false.
        const QList<Report> first{listed("a", true), listed("b", false), listed("c", {})};
        const QList<Report> second{listed("a", true), listed("b", true), listed("c", {})};
        const QList<Report> third{listed("a", true), listed("b", true), listed("c", {}),
                                  listed("d", {})};
        const QList<Report> fourth{listed("b", true), listed("c", false), listed("d", {})};
        // The steps run in order on one page. All four providers are set at every step, so a set
        // left empty in a step clears what the step before had. For example, "a try pending" drops
        // c from the printing and held sets and gives it a retry, which turns its mark from ◷ to
        // ↻. A report that is only printing and has no try yet keeps an empty mark.
        const Change changes[] = {
            {"a mark", second, {}, {}, {}, {"b"}, {"✓", "✓", ""}},
            {"a print under way", second, {"c"}, {}, {}, {"c"}, {"✓", "✓", ""}},
            {"held for the printer", second, {"c"}, {"c"}, {}, {"c"}, {"✓", "✓", "◷"}},
            {"a try pending", second, {}, {}, {{"c", nextTry}}, {"c"}, {"✓", "✓", "↻"}},
            {"a new report", third, {}, {}, {{"c", nextTry}}, {"d"}, {"✓", "✓", "↻", ""}},
            {"the oldest leaves, a try ends", fourth, {}, {}, {}, {"a", "c"}, {"✓", "✗", ""}},
        };

        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        ref.set(reportListProvider, first);
        openHome();
        QTRY_COMPARE(rowTexts(Cell::Mark), (QStringList{"✓", "✗", ""}));
        const auto table = m_window->window->findChild<QWidget *>("reportTable");
        // A snapshot of every widget under the table. A QPointer turns null once its widget is
        // destroyed, so nulls found later count deletions.
        const auto alive = [table] {
            QList<QPointer<QWidget>> widgets;
            for (QWidget *widget : table->findChildren<QWidget *>())
                widgets.append(widget);
            return widgets;
        };
        // The widgets of each report's row, by its car number.
        const auto rows = [table] {
            QMap<QString, QList<QPointer<QWidget>>> byReport;
            for (auto *row : table->findChildren<ReportRow *>()) {
                const QString carNumber = row->cellText(Cell::CarNumber);
                byReport[carNumber].append(row);
                for (QWidget *widget : row->findChildren<QWidget *>())
                    byReport[carNumber].append(widget);
            }
            return byReport;
        };
        // A row's widgets and the line above it.
        const qsizetype perRow = rows().first().size() + 1;
        QVERIFY(perRow > 2);

        for (const Change &change : changes) {
            // Both snapshots are taken before the change, so deletions and rebuilt rows can be
            // told apart afterward.
            const QList<QPointer<QWidget>> before = alive();
            const auto rowsBefore = rows();
            ref.set(reportListProvider, change.reports);
            ref.set(printingReportIdsProvider, change.printing);
            ref.set(heldReportIdsProvider, change.held);
            ref.set(pendingRetriesProvider, change.retries);
            // The marks matching shows that the change has reached the rows before anything is
            // counted.
            QTRY_COMPARE(rowTexts(Cell::Mark), change.marks);
            QTest::qWait(0); // the rows let go

            // Widgets built is the count now minus the survivors. For example, with 40 before, 8
            // destroyed and 42 now, 42 - (40 - 8) = 10 were built.
            const auto destroyed = std::count(before.begin(), before.end(), nullptr);
            const qsizetype built = alive().size() - (before.size() - destroyed);
            // In the last step both a and c are listed, so the 8 widgets lost with a's row and any
            // rebuild of c's row stay within 2 × perRow.
            QVERIFY2(built <= change.changed.size() * perRow,
                     qPrintable(QStringLiteral("%1: %2 widgets built, %3 a row")
                                    .arg(QLatin1String(change.what))
                                    .arg(built)
                                    .arg(perRow)));
            // A row not named in the step must have no null pointer, meaning every one of its
            // widgets is the same object as before.
            for (auto row = rowsBefore.begin(); row != rowsBefore.end(); ++row)
                if (!change.changed.contains(row.key()))
                    QVERIFY2(!row.value().contains(nullptr),
                             qPrintable(QStringLiteral("%1: the row of %2 was rebuilt")
                                            .arg(QLatin1String(change.what), row.key())));
        }
        QCOMPARE(m_window->window->findChildren<QWidget *>("rowDivider").size(), 1 + 2);
        // After all the steps the rows are those of fourth, in its order.
        QCOMPARE(rowTexts(Cell::CarNumber), (QStringList{"b", "c", "d"}));
    }

    // Beside a mark other than ✓ the row says its state in words, in the language shown, and a
    // screen reader hears the same words for the mark; the row grows to show them all. Its print
    // button stays enabled whatever the state.
    void aRowSaysItsStateInWords_data()
    {
        QTest::addColumn<int>("printed"); // -1 before the first try, else 0 or 1
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("printing");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("name");
        // Turns the narrow literals into QStrings. The marks and words are UTF-8, while the tags
        // and locales are Latin-1.
        const auto add = [](const char *tag, int printed, bool held, bool printing, bool retry,
                            const char *locale, const char *mark, const char *words,
                            const char *name) {
            QTest::newRow(tag) << printed << held << printing << retry
                               << QString::fromLatin1(locale) << QString::fromUtf8(mark)
                               << QString::fromUtf8(words) << QString::fromUtf8(name);
        };
        // Held wins over printing: b is in both sets, yet it shows ◷ with the printer's waiting
        // reason.
        add("held en", -1, true, true, false, "en_US", "◷", "Waiting: out of paper",
            "Waiting: out of paper");
        add("held ja", -1, true, true, false, "ja_JP", "◷", "待機中：用紙切れ", "待機中：用紙切れ");
        add("try pending en", 0, false, false, true, "en_US", "↻", "Next try at 10:42",
            "Next try at 10:42");
        add("try pending ja", 0, false, false, true, "ja_JP", "↻", "10:42に再試行",
            "10:42に再試行");
        // A retry with a print under way keeps ↻ but takes the printing words.
        add("the try printing", 0, false, true, true, "en_US", "↻", "Printing…", "Printing…");
        add("failed en", 0, false, false, false, "en_US", "✗", "Not printed", "Not printed");
        add("failed ja", 0, false, false, false, "ja_JP", "✗", "未印刷", "未印刷");
        // A printed row shows no words beside ✓, though a screen reader still hears "Printed".
        add("printed", 1, false, false, false, "en_US", "✓", "", "Printed");
        add("printed, printed again", 1, false, true, false, "en_US", "✓", "Printing…",
            "Printing…");
        // With no try yet and no state, the mark, the words and the name are all empty.
        add("new", -1, false, false, false, "en_US", "", "", "");
    }
    void aRowSaysItsStateInWords()
    {
        QFETCH(int, printed);
        QFETCH(bool, held);
        QFETCH(bool, printing);
        QFETCH(bool, retry);
        QFETCH(QString, locale);
        QFETCH(QString, mark);
        QFETCH(QString, words);
        QFETCH(QString, name);
        QCoro::waitFor(Localization::instance().setLocale(locale));
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        // The printed column maps -1 to std::nullopt, 0 to false and 1 to true. Report a stays
        // printed as the row above.
        ref.set(reportListProvider,
                QList<Report>{
                    report("a", 10, true),
                    report("b", 20, printed < 0 ? std::nullopt : std::optional(printed == 1))});
        const QSet<QString> b{QStringLiteral("b")};
        ref.set(heldReportIdsProvider, held ? b : QSet<QString>());
        ref.set(printingReportIdsProvider, printing ? b : QSet<QString>());
        // The retry's due time is the 10:42 that the retry rows expect to see.
        if (retry)
            ref.set(pendingRetriesProvider,
                    QMap<QString, QDateTime>{
                        {QStringLiteral("b"), QDateTime(QDate(2024, 5, 1), QTime(10, 42))}});
        // The printer is idle but reports a media-empty reason, which the held rows' words
        // describe.
        ref.set(printerStateProvider,
                printerStateOf(queueStatus(PrinterQueueState::Idle, "media-empty-error",
                                           "Load paper in tray 1")));
        // A fixed size, so the mark column's width, and with it the wrapping of the words, is the
        // same every run.
        m_window->window->resize(800, 550);
        openHome();
        QTRY_COMPARE(rowTexts(Cell::Mark), (QStringList{"✓", mark}));
        ReportRow *row = shownRows().at(1);
        QCOMPARE(row->stateWords(), words);
        QCOMPARE(row->cellName(Cell::Mark), name);
        // Child 6 is the mark, the last of the row's seven accessible children.
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(row)->child(6);
        QCOMPARE(heard->text(QAccessible::Name), name);
        // Every line of the words lies inside the row.
        const QRect column = row->cellRect(Cell::Mark);
        // The words are measured in a font at 0.9 of the row's size, wrapped at the column's width
        // and centred. The box is 1000 high only so that it never clips.
        QFont small = row->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        const int wordsHeight = words.isEmpty()
                                    ? 0
                                    : QFontMetrics(small)
                                          .boundingRect(QRect(0, 0, column.width(), 1000),
                                                        Qt::TextWordWrap | Qt::AlignHCenter, words)
                                          .height();
        // The mark column must fit the words plus one line of the row's own font for the mark.
        // When the words are empty this is one line.
        QTRY_VERIFY(column.height() >= wordsHeight + QFontMetrics(row->font()).height());
        // The button stays usable even while the report is held, retried or printing.
        QVERIFY(row->printButton()->isEnabled());
    }

    // Screenshots of reports held while the printer cannot print, with the app bar saying why:
    // a print is under way, so Settings is grey.
    void aRowHeldForThePrinterShowsItsOwnMark()
    {
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        ref.set(reportListProvider,
                QList<Report>{report("a", 10, true), report("b", 20, std::nullopt),
                              report("c", 30, std::nullopt)});
        // Both b and c are held and printing at once, and isPrintingBoolProvider marks a print
        // under way for the app bar.
        ref.set(heldReportIdsProvider, QSet<QString>{QStringLiteral("b"), QStringLiteral("c")});
        ref.set(printingReportIdsProvider, QSet<QString>{QStringLiteral("b"), QStringLiteral("c")});
        ref.set(isPrintingBoolProvider, true);
        PrinterStatus paper =
            queueStatus(PrinterQueueState::Idle, "media-empty-error", "Load paper in tray 1");
        ref.set(printerStateProvider, printerStateOf(paper));
        openHome();
        QTRY_COMPARE(rowTexts(Cell::Mark), (QStringList{"✓", "◷", "◷"}));
        // The mark's tooltip gives the same words as the row.
        QCOMPARE(shownRows().at(1)->markToolTip(), QStringLiteral("Waiting: out of paper"));
        // Four screenshots in all, two locales at two sizes. The name uses the locale's first two
        // letters, for example home-held-for-printer-ja-1000x600.png.
        for (const char *locale : {"en_US", "ja_JP"}) {
            QCoro::waitFor(Localization::instance().setLocale(QString::fromLatin1(locale)));
            for (const QSize size : {QSize(800, 550), QSize(1000, 600)}) {
                m_window->window->resize(size);
                screenshot(QStringLiteral("home-held-for-printer-%1-%2x%3.png")
                               .arg(QString::fromLatin1(locale).left(2))
                               .arg(size.width())
                               .arg(size.height()));
            }
        }
        // It goes out: the mark leaves with the hold.
        ref.set(heldReportIdsProvider, QSet<QString>{QStringLiteral("c")});
        // b is out of the held set but still in the printing set with no try yet, so its mark is
        // empty, as in "a print under way" above.
        QTRY_COMPARE(rowTexts(Cell::Mark), (QStringList{"✓", "", "◷"}));
        // Cleanup also sets the locale back, so this only returns to English earlier.
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
    }

    // Screenshots of a row waiting for an automatic try, one that failed and one being printed:
    // Settings is grey while the print is under way.
    void aRowShowsAPrintUnderWayAndAPendingTry()
    {
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        ref.set(reportListProvider,
                QList<Report>{report("a", 10, true), report("b", 20, false),
                              report("c", 30, std::nullopt), report("d", 40, false)});
        const QDateTime nextTry = QDateTime(QDate(2024, 5, 1), QTime(10, 5));
        // Only b has a pending try, and its failed first print turns ✗ into ↻.
        ref.set(pendingRetriesProvider, QMap<QString, QDateTime>{{QStringLiteral("b"), nextTry}});
        ref.set(printingReportIdsProvider, QSet<QString>{QStringLiteral("c")});
        ref.set(isPrintingBoolProvider, true);
        openHome();
        QTRY_COMPARE(rowTexts(Cell::Mark), (QStringList{"✓", "↻", "", "✗"}));
        // c is printing with no try yet: its mark is empty, but its words say the print is under
        // way.
        QCOMPARE(shownRows().at(2)->stateWords(), QStringLiteral("Printing…"));
        // While isPrintingBoolProvider is true the settings button is disabled.
        QVERIFY(!m_window->window->findChild<QPushButton *>("settingsButton")->isEnabled());
        // The screenshots follow the same naming as in the held test.
        for (const char *locale : {"en_US", "ja_JP"}) {
            QCoro::waitFor(Localization::instance().setLocale(QString::fromLatin1(locale)));
            for (const QSize size : {QSize(800, 550), QSize(1000, 600)}) {
                m_window->window->resize(size);
                screenshot(QStringLiteral("home-retry-printing-%1-%2x%3.png")
                               .arg(QString::fromLatin1(locale).left(2))
                               .arg(size.width())
                               .arg(size.height()));
            }
        }
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
    }

    // From a failed first try to the try's print, as a screen reader reads the row: the pending
    // try from the moment the first fails, the print while the try's job waits its turn, ✓ as
    // that job completes.
    void aRowTellsAFailedTryItsPendingTryAndItsPrint()
    {
        ServiceSimulator simulator;
        QVERIFY(simulator.listen());
        serveOnVirtualTime(simulator);
        // The one report ended five seconds before the window clock's now.
        SimulatedReport service;
        service.id = QStringLiteral("R-1");
        service.end = m_window->clock->now().addSecs(-5);
        simulator.addReport(service);
        auto credentials = std::make_shared<FakeCredentialStore>();
        // The fake credential store holds a token issued by the simulator under the personal_token
        // key.
        credentials->items.insert(QStringLiteral("personal_token"), simulator.issueToken());
        m_window->station.provide<CredentialStorePlugin>(credentials);
        auto connectivity = std::make_shared<FakeConnectivity>();
        // The fake connectivity is made to resolve the simulator's loopback host.
        connectivity->resolve(QStringLiteral("127.0.0.1"));
        m_window->station.provide<ConnectivityPlugin>(connectivity);
        // The configuration points the service at the simulator and turns printing on.
        m_window->station.configure("BASE_URL=" + simulator.baseUrl().toString() +
                                    "\nDO_PRINTING=true\n");
        // Every PDF request answers 500, so the first try to print fails.
        Fault fault;
        fault.status = 500;
        simulator.injectFault(SimulatedRoute::Pdf, fault);
        // The try's job waits its turn past the time limit, then completes.
        const QDateTime completesAt = m_window->clock->now().addSecs(100);
        // Any job reports Pending until the clock reaches completesAt, 100 seconds from now, and
        // Completed from then on.
        m_window->printing->statusOf = [this, completesAt](const PrintJob &, int) {
            return jobStatus(m_window->clock->now() < completesAt ? PrintJobState::Pending
                                                                  : PrintJobState::Completed);
        };
        Ref ref = m_window->ref();
        ref.set(selectedPrinterUrlProvider, QStringLiteral("ipp://localhost/printers/Test"));
        ref.set(serviceStartedProvider, true);
        ref.read(delayControllerProvider)->setText(QStringLiteral("0"));
        openHome();
        // Returns the first visible widget with that object name, or null when none is visible.
        const auto shown = [this](const char *name) {
            for (auto *widget : m_window->window->findChildren<QWidget *>(name))
                if (widget->isVisible())
                    return widget;
            return static_cast<QWidget *>(nullptr);
        };
        // Empty until the row shows: a busy machine may draw it after the first try.
        const auto markName = [this] {
            const QList<ReportRow *> rows = shownRows();
            return rows.isEmpty() ? QString() : rows.first()->cellName(Cell::Mark);
        };
        // Advances the window clock one second per step, with 20 ms of real event processing after
        // each, so work due on that clock runs at every second. pass(59s) takes 59 steps.
        const auto pass = [this](std::chrono::seconds duration) {
            for (auto passed = 0s; passed < duration; passed += 1s) {
                m_window->clock->advance(1s);
                QTest::qWait(20);
            }
        };
        const QString pending = QStringLiteral("Next try at 09:01");
        const QString underWay = QStringLiteral("Printing…");

        // The poll's result is kept in a local for the rest of the test.
        auto polling = ref.read(homePageServiceProvider)->engine()->poll();
        // The first try fails on the PDF fault, and the row then reads the pending try's time.
        QTRY_COMPARE(markName(), pending);
        QCOMPARE(rowTexts(Cell::Mark), QStringList{QStringLiteral("↻")});
        // 59 seconds later the try is still pending, and the button stays enabled meanwhile.
        pass(59s);
        QCOMPARE(markName(), pending);
        QVERIFY(shown("printButton")->isEnabled());
        pass(5s); // the try: its job waits its turn
        // Exactly one job has been submitted, and while it is Pending the row reads as printing.
        QCOMPARE(m_window->printing->submitted.size(), 1);
        QCOMPARE(markName(), underWay);
        pass(30s); // past the limit: followed
        QCOMPARE(markName(), underWay);
        // The loop runs until the job turns Completed. The extra second lets that status be read
        // and shown.
        while (m_window->clock->now() < completesAt)
            pass(1s);
        pass(1s);
        QCOMPARE(markName(), QStringLiteral("Printed"));
        QVERIFY(shown("printButton")->isEnabled());
        // Still one job after completion: the try's success submits nothing more.
        QCOMPARE(m_window->printing->submitted.size(), 1);
    }

    // A text longer than its column wraps between its words, never inside a name, keeps a gap
    // from the next column, and its row grows to show all of it.
    void aLongTextWrapsAndItsRowGrows()
    {
        // Eight copies of the name, joined by spaces, with no trailing space left.
        const QString driver = QStringLiteral("山田 太郎 ").repeated(8).trimmed();
        const Report longer(QStringLiteral("http://127.0.0.1:1/reports/b"),
                            QStringLiteral("2024-05-01 09:30:00"),
                            QStringLiteral("2024-05-01T11:45:00"), 20, driver,
                            QStringLiteral("品川 300 あ 12-34"), QStringLiteral("b"), true);
        Ref ref = m_window->ref();
        ref.set(serviceStartedProvider, true);
        ref.set(reportListProvider, QList<Report>{report("a", 10, true), longer});
        openHome();
        // The resize comes after openHome, so the rows must re-lay out into the narrower columns.
        m_window->window->resize(800, 550);
        QTRY_COMPARE(rowTexts(Cell::DriverName).size(), 2);
        const QList<ReportRow *> rows = shownRows();
        // Wrapping must make the long row taller than the one-line row above it.
        QTRY_VERIFY(rows.at(1)->height() > rows.at(0)->height());
        const QRect cell = rows.at(1)->cellRect(Cell::DriverName);
        // Laid out as the row draws it, in its column less the gap.
        QTextLayout layout(report_texts::keepWordsWhole(driver), rows.at(1)->font());
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        int height = 0;
        int widest = 0;
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Each line is limited to the cell's width less textGap, so the text keeps its gap
            // from the next column.
            line.setLineWidth(cell.width() - table_columns::textGap);
            // Each line's height and width are rounded up to whole pixels before being summed or
            // compared.
            height += qCeil(line.height());
            widest = qMax(widest, qCeil(line.naturalTextWidth()));
            // U+2060 is the word joiner, which forbids a break between its neighbours. It is
            // removed so the lines can be matched against the plain name.
            lines.append(
                layout.text().mid(line.textStart(), line.textLength()).remove(QChar(0x2060)));
        }
        layout.endLayout();
        QVERIFY2(lines.size() > 1, "it takes more lines");
        // Every line must hold only whole "山田 太郎" names, so no break falls between the two parts
        // of a name.
        for (const QString &line : std::as_const(lines))
            QVERIFY2(QRegularExpression(QStringLiteral("^(山田 太郎 ?)+$")).match(line).hasMatch(),
                     qPrintable(lines.join(u'|')));
        QVERIFY(widest <= cell.width() - table_columns::textGap);
        // The summed line heights must fit inside the cell the row gave its driver column.
        QVERIFY(height <= cell.height());
        screenshot(QStringLiteral("home-long-driver-name-800x550.png"));
    }

    void thePrintButtonMarksAPrintUnderWayAtOnce()
    {
        // The log database sits in a temporary directory, which is removed when the test's scope
        // ends.
        QTemporaryDir logs;
        LogSinkOptions options;
        options.databasePath = logs.filePath(QStringLiteral("logs.sqlite"));
        Ref ref = m_window->ref();
        ref.set(logProvider, std::make_shared<LogSink>(options));
        ref.set(serviceStartedProvider, true);
        ref.set(reportListProvider, QList<Report>{report("a", 10, false)});
        openHome();
        QPushButton *print = nullptr;
        QTRY_VERIFY((print = m_window->window->findChild<QPushButton *>("printButton")));
        QVERIFY(print->isEnabled());
        QList<bool> seen;
        // Every value of isPrintingBoolProvider is recorded from the click onward.
        ref.observe(isPrintingBoolProvider, m_window->window.get(),
                    [&seen](bool printing) { seen.append(printing); });
        // seen is checked without waiting, so the first recorded value, true, must arrive before
        // mouseClick returns.
        QTest::mouseClick(print, Qt::LeftButton);
        QVERIFY(!seen.isEmpty());
        QVERIFY(seen.first());
        // Nothing listens on that port: the print fails and the mark stays as it was.
        QTRY_VERIFY(!ref.read(isPrintingBoolProvider));
        // After the failed print the report's mark is still ✗.
        QCOMPARE(rowTexts(Cell::Mark), QStringList{"✗"});
    }

    // A press the engine refuses (its report waits for the printer) starts no print: the
    // settings stay at hand.
    void aRefusedPressLeavesTheSettingsAtHand()
    {
        m_window->station.configure(
            QStringLiteral("BASE_URL=http://127.0.0.1:1\nDO_PRINTING=true\n"));
        // The printer is stopped for lack of paper, so the engine holds reports instead of
        // printing them.
        m_window->printing->printer =
            queueStatus(PrinterQueueState::Stopped, "media-empty-error", "Out of paper");
        Ref ref = m_window->ref();
        ref.set(selectedPrinterUrlProvider, QStringLiteral("ipp://localhost/printers/Test"));
        // The monitor is refreshed first, so the engine knows the stopped state before the batch.
        awaitOutcome(ref.read(printerMonitorProvider)->refresh());
        ref.set(serviceStartedProvider, true);
        const Report waiting = report("h", 10, std::nullopt);
        ref.set(reportListProvider, QList<Report>{waiting});
        openHome();
        // The batch's result is kept in a local while the report waits in the held set.
        auto printing = ref.read(homePageServiceProvider)->engine()->printBatch({waiting});
        QTRY_VERIFY(ref.read(heldReportIdsProvider).contains(QStringLiteral("h")));
        QPushButton *print = nullptr;
        QTRY_VERIFY((print = m_window->window->findChild<QPushButton *>("printButton")));
        // The button stays enabled even while its report is held.
        QVERIFY(print->isEnabled());

        QTest::mouseClick(print, Qt::LeftButton);
        // Checked right after the click, with no waiting: the refused press never marked a print
        // under way.
        QVERIFY(!ref.read(isPrintingBoolProvider));
        auto *settings = m_window->window->findChild<QPushButton *>("settingsButton");
        QVERIFY(settings);
        // The settings button ends up enabled, because no print is under way.
        QTRY_VERIFY(settings->isEnabled());
    }

    // New reports scroll the newest row into view, unless the operator scrolled up to read
    // older ones.
    void theNewestRowStaysInViewUnlessScrolledUp()
    {
        m_window->window->resize(800, 550);
        m_window->ref().set(serviceStartedProvider, true);
        openHome();
        QTRY_VERIFY(m_window->window->findChild<QWidget *>("reportScroll"));
        QScrollBar *bar =
            m_window->window->findChild<QScrollArea *>("reportScroll")->verticalScrollBar();
        QList<Report> reports;
        // Each call appends count printed reports, with ids that continue from the list's size
        // ("0", "1" and so on), and then sets the whole list again.
        const auto add = [&](int count) {
            for (int index = 0; index < count; ++index)
                reports.append(report(QString::number(reports.size()), 10, true));
            m_window->ref().set(reportListProvider, reports);
        };
        add(20);
        // Twenty rows overflow the 550-pixel-high window, so the bar has room to move, and the
        // view ends pinned at the newest row.
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        add(1);
        QTRY_COMPARE(bar->value(), bar->maximum());

        // Moving to the top stands for the operator scrolling up. The old maximum is kept to see
        // that the content grew.
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        const int maximum = bar->maximum();
        add(2);
        QTRY_VERIFY(bar->maximum() > maximum);
        // The content grew, yet the view stayed at the top.
        QCOMPARE(bar->value(), 0);

        // Going back to the bottom resumes following, so the next batch scrolls to the new end
        // again.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        add(1);
        QTRY_VERIFY(bar->maximum() > maximum);
        QTRY_COMPARE(bar->value(), bar->maximum());
    }
};

// QTEST_MAIN creates the application and runs every test slot. The .moc include supplies the
// meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(ReportTableTest)
#include "report_table_test.moc"

// The printer settings form: the field rules, when Undo and Save are active, the hidden switch,
// what is stored when, and a store that fails.
#include "core/features/home/engine/operator_input.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/preferences/station_settings.h"
#include "ui/features/home/presentation/widgets/drop_down_entry_delegate.h"
#include "ui/features/home/presentation/widgets/printer_info_form.h"

#include "home_test_window.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

// Each test builds a fresh HomeTestWindow and pushes a PrinterInfoForm onto its navigator; the
// checks read the fake store, fake print system, clock and provider container that this window
// holds.
class PrinterFormTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<HomeTestWindow> m_window;
    // Set by openForm to the form just pushed onto the navigator.
    PrinterInfoForm *m_form = nullptr;
    // Counts calls of the callback the form runs after a save succeeds; init sets it back to zero.
    int m_saves = 0;

    void openForm(bool isInitialSetup)
    {
        // The same flag is passed as the setup flag and as the last argument, with margins of 24
        // on every side.
        m_form = new PrinterInfoForm([this] { ++m_saves; }, isInitialSetup,
                                     QMargins(24, 24, 24, 24), isInitialSetup);
        m_window->navigator->push(m_form, QStringLiteral("form"));
        // Showing can come after push returns, so the test waits for the form to become visible.
        QTRY_VERIFY(m_form->isVisible());
    }
    template <class W> W *child(const char *name) { return m_form->findChild<W *>(name); }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    QString fieldError(const QString &field)
    {
        // Each field's message is a label named after the field plus Error, and a label hidden
        // within the form counts as no message.
        auto *error = m_form->findChild<QLabel *>(field + QStringLiteral("Error"));
        return error->isVisibleTo(m_form) ? error->text() : QString();
    }
    void press(const char *name)
    {
        // Fails the test if the button is disabled, since a click on it would do nothing.
        QVERIFY(button(name)->isEnabled());
        QTest::mouseClick(button(name), Qt::LeftButton);
    }
    // What the fake store holds under key, or an invalid QVariant if nothing was stored.
    QVariant stored(const QString &key) { return m_window->store->stored.value(key); }
    // The fake print system hands its list out once; offered again before each listing.
    void offerPrinters()
    {
        m_window->printing->printers = {{"ipp://localhost/printers/Office", "Office"},
                                        {"ipp://localhost/printers/Back", "Back"}};
    }

private slots:
    // The locale is set once for all tests; the printer listing test changes it and then sets
    // English back.
    void initTestCase() { QCoro::waitFor(Localization::instance().setLocale("en_US")); }

    void init()
    {
        m_saves = 0;
        // A fresh window per test, so stored values, toasts and printers do not carry over.
        m_window = std::make_unique<HomeTestWindow>();
        offerPrinters();
    }
    void cleanup() { m_window.reset(); }

    void fieldsAreCheckedOnSave_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("messageKey"); // empty: passes

        const QString margin = QStringLiteral("general.invalid_message");
        // For margins, 20 passes and 20.01 does not, while -5 and 7.5 pass; units, letters and an
        // empty field fail.
        for (const char *field : {"topMarginField", "rightMarginField"}) {
            for (const char *text : {"20", "-5", "7.5"})
                QTest::addRow("%s %s", field, text) << field << text << QString();
            for (const char *text : {"20.01", "", "abc", "5mm"})
                QTest::addRow("%s '%s'", field, text) << field << text << margin;
        }
        // Scale passes from 50 to 100 inclusive, with decimals, while 49.9, 101 and empty fail.
        for (const char *text : {"50", "100", "75.5"})
            QTest::addRow("scale %s", text) << "scaleField" << text << QString();
        for (const char *text : {"49.9", "101", ""})
            QTest::addRow("scale '%s'", text) << "scaleField" << text << "general.invalid_scale";
        // Delay passes from 0 to 30, 2.5 included, while -1, 31 and empty fail.
        for (const char *text : {"0", "30", "2.5"})
            QTest::addRow("delay %s", text) << "delayField" << text << QString();
        for (const char *text : {"-1", "31", ""})
            QTest::addRow("delay '%s'", text)
                << "delayField" << text << "general.invalid_message_delay";
    }

    void fieldsAreCheckedOnSave()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, messageKey);
        openForm(true);
        auto *edit = m_form->findChild<QLineEdit *>(field);
        // Typing over the selection replaces the old text; an empty row types nothing, so
        // Backspace removes the selection.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), text);
        QCOMPARE(fieldError(field), QString()); // nothing is checked while typing

        press("saveButton");
        if (messageKey.isEmpty()) {
            // The save can finish after the click returns, so the count is retried until it
            // reaches 1.
            QTRY_COMPARE(m_saves, 1);
            QCOMPARE(fieldError(field), QString());
            return;
        }
        QCOMPARE(fieldError(field), translate(messageKey));
        // A refused save reaches neither the store, nor the callback, nor the toasts.
        QVERIFY(m_window->store->operations.isEmpty());
        QCOMPARE(m_saves, 0);
        QVERIFY(m_window->toasts().isEmpty());
    }

    // A text passes only as a plain decimal, and is saved, and shown, as the number itself: what
    // was saved can always be printed with.
    void savedTextIsThePlainNumber_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("saved"); // empty: refused with the field's message

        struct Kind
        {
            const char *field;
            QString key;
            const char *whole; // a number within the field's bounds
            const char *half;  // ".5", or a text out of bounds where that is
        };
        // For each field, whole is a number in range and half is what ".5" saves as: 0.5 for the
        // margin and delay, and refused for scale, which is below its minimum of 50.
        const Kind kinds[] = {{"topMarginField", station_settings::topMargin.key, "5", "0.5"},
                              {"scaleField", station_settings::scale.key, "75", ""},
                              {"delayField", station_settings::delay.key, "5", "0.5"}};
        for (const Kind &kind : kinds) {
            const QString n = QString::fromLatin1(kind.whole);
            // Only the top margin accepts -3; for scale and delay an empty expected text means
            // refused.
            const QString margin = kind.field == QLatin1String("topMarginField") ? "-3" : "";
            // Surrounding spaces are trimmed, so " 5 " saves 5. An exponent, a leading plus and a
            // comma are refused. A trailing dot is dropped, so "5." saves 5. Leading and trailing
            // zeros go, so "05.50" saves 5.5, and for scale "075.50" saves 75.5.
            const std::pair<QString, QString> cases[] = {
                {" " + n + " ", n}, {n + "e1", ""}, {"+" + n, ""},
                {n + ",5", ""},     {"-3", margin}, {n + ".", n},
                {".5", kind.half},  {"", ""},       {"0" + n + ".50", n + ".5"}};
            for (const auto &[text, saved] : cases)
                QTest::addRow("%s '%s'", kind.field, qPrintable(text))
                    << kind.field << kind.key << text << saved;
        }
    }

    void savedTextIsThePlainNumber()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, saved);
        openForm(true);
        auto *edit = m_form->findChild<QLineEdit *>(field);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), text);

        press("saveButton");
        if (saved.isEmpty()) {
            QVERIFY(!fieldError(field).isEmpty());
            QCOMPARE(m_saves, 0);
            QVERIFY(m_window->store->operations.isEmpty());
            return;
        }
        QTRY_COMPARE(m_saves, 1);
        QCOMPARE(stored(key).toString(), saved);
        // The field is rewritten with the saved number, so " 5 " reads 5 after saving.
        QCOMPARE(edit->text(), saved);
        // The stored text parses back to the same double, so it can be printed with.
        QCOMPARE(parseDecimal(stored(key).toString()), std::optional<double>(saved.toDouble()));
    }

    void undoAndSaveFollowTheEdits_data()
    {
        // The home row builds the form as the initial setup, and the dialog row builds it
        // otherwise.
        QTest::addColumn<bool>("isInitialSetup");
        QTest::newRow("home") << true;
        QTest::newRow("dialog") << false;
    }

    void undoAndSaveFollowTheEdits()
    {
        QFETCH(bool, isInitialSetup);
        m_window->store->stored.insert("delay_key", "4");
        openForm(isInitialSetup);
        // Only the form outside initial setup has a close button; in setup, Save starts enabled
        // before any edit.
        QCOMPARE(button("closeButton") != nullptr, !isInitialSetup);
        QVERIFY(!button("undoButton")->isEnabled());
        QCOMPARE(button("saveButton")->isEnabled(), isInitialSetup);

        // A single typed character counts as an edit and enables both buttons.
        QTest::keyClicks(child<QLineEdit>("scaleField"), "9");
        QVERIFY(button("undoButton")->isEnabled());
        QVERIFY(button("saveButton")->isEnabled());

        press("undoButton");
        QTRY_COMPARE(m_window->toasts(), QStringList{translate("general.toast_reset")});
        // The refill put the stored and default texts back without counting as an edit.
        QCOMPARE(child<QLineEdit>("scaleField")->text(), QStringLiteral("100"));
        QCOMPARE(child<QLineEdit>("delayField")->text(), QStringLiteral("4"));
        QVERIFY(!button("undoButton")->isEnabled());
        QCOMPARE(button("saveButton")->isEnabled(), isInitialSetup);
        // The resetting flag stays set right after Undo and clears once the clock moves 100 ms.
        QVERIFY(m_window->ref().read(isResettingProvider));
        m_window->clock->advance(100ms);
        QVERIFY(!m_window->ref().read(isResettingProvider));
        // Once the flag is clear, typing counts as an edit again.
        QTest::keyClicks(child<QLineEdit>("delayField"), "1");
        QVERIFY(button("undoButton")->isEnabled());
    }

    // A screen reader names a drop-down after the label it is the buddy of, when both are
    // siblings.
    void thePrinterDropDownIsNamedByItsLabel()
    {
        openForm(true);
        auto *printers = child<QComboBox>("dropDownButton");
        QTRY_VERIFY(printers->isVisible());
        // The label relation is read through Qt's accessibility interface, as a screen reader
        // would read it.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(printers);
        QVERIFY(accessible);
        QStringList labels;
        for (const auto &relation : accessible->relations(QAccessible::Label))
            labels.append(relation.first->text(QAccessible::Name));
        // Exactly one label names the drop-down: the translated printer label.
        QCOMPARE(labels, QStringList{translate("general.printer")});
    }

    void savingTheInitialTextsStoresTheDefaults()
    {
        // Remembering Office beforehand makes it the selection once the list arrives.
        m_window->ref().set(selectedPrinterUrlProvider,
                            QStringLiteral("ipp://localhost/printers/Office"));
        openForm(true);
        auto *printers = child<QComboBox>("dropDownButton");
        // The list fills from the fake print system's two queues and may arrive after the form
        // shows.
        QTRY_COMPARE(printers->count(), 2);
        QCOMPARE(printers->currentData().toString(),
                 QStringLiteral("ipp://localhost/printers/Office"));
        press("saveButton");
        QTRY_COMPARE(m_saves, 1);
        // The expected texts below pair with these keys in order: margins 5, 0, 10 and 7, the
        // printer url, a delay of 10 and a scale of 100.
        const QStringList keys{"printer_margin_top_key",
                               "printer_margin_bottom_key",
                               "printer_margin_left_key",
                               "printer_margin_right_key",
                               "selected_printer_key",
                               "delay_key",
                               "scale_value"};
        QStringList texts;
        for (const QString &key : keys)
            texts.append(stored(key).toString());
        QCOMPARE(texts, (QStringList{"5", "0", "10", "7", "ipp://localhost/printers/Office", "10",
                                     "100"}));
        // Report type 0 is stored as well, though it was never chosen.
        QCOMPARE(stored("report_type_index").toInt(), 0);
        QCOMPARE(m_window->toasts(), QStringList{translate("general.toast_saved")});
        // After a save the form no longer counts as modified.
        QVERIFY(!m_window->ref().read(formModifiedProvider));
    }

    void theHiddenSwitchShowsTheLogButtonAndKeepsTheMargin_data()
    {
        QTest::addColumn<QVariant>("storedTop");
        QTest::addColumn<QString>("restored");
        QTest::newRow("stored") << QVariant(QStringLiteral("3")) << QStringLiteral("3");
        QTest::newRow("never saved") << QVariant() << QStringLiteral("5");
    }

    void theHiddenSwitchShowsTheLogButtonAndKeepsTheMargin()
    {
        QFETCH(QVariant, storedTop);
        QFETCH(QString, restored);
        // Only the stored row puts a top margin in the store before the form opens.
        if (storedTop.isValid())
            m_window->store->stored.insert("printer_margin_top_key", storedTop);
        openForm(false);
        auto *top = child<QLineEdit>("topMarginField");
        top->selectAll();
        // Saving this word instead of a number shows the log button and puts back the stored
        // margin, or 5 when none was ever saved.
        QTest::keyClicks(top, "vorak");
        press("saveButton");
        QTRY_COMPARE(m_saves, 1);
        QVERIFY(m_window->ref().read(showLoggerButtonProvider));
        QCOMPARE(top->text(), restored);
        QCOMPARE(stored("printer_margin_top_key").toString(), restored);
        // The word raises no field message.
        QCOMPARE(fieldError("topMarginField"), QString());
    }

    void aChosenPrinterIsStoredAtOnceAndAReportTypeOnlyOnSave()
    {
        m_window->ref().set(selectedPrinterUrlProvider,
                            QStringLiteral("ipp://localhost/printers/Office"));
        openForm(false);
        auto *printers = child<QComboBox>("dropDownButton");
        QTRY_COMPARE(printers->count(), 2);
        // The fake list is offered again, since it is handed out only once and the pick may list
        // the printers again.
        offerPrinters();
        // Emitting activated stands in for a user pick; index 1 is Back.
        emit printers->activated(1);
        QCOMPARE(m_window->ref().read(selectedPrinterUrlProvider),
                 QStringLiteral("ipp://localhost/printers/Back"));
        // The printer is stored soon after the pick, with no Save pressed.
        QTRY_COMPARE(stored("selected_printer_key").toString(),
                     QStringLiteral("ipp://localhost/printers/Back"));
        QTRY_COMPARE(printers->currentData().toString(),
                     QStringLiteral("ipp://localhost/printers/Back"));

        auto *types = child<QComboBox>("reportTypeDropDown");
        QCOMPARE(types->currentText(), translate("general.report.horizontal"));
        // Index 1 is the vertical report.
        emit types->activated(1);
        // The pending choice shows, and nothing is stored yet.
        QCOMPARE(types->currentText(), translate("general.report.vertical"));
        QVERIFY(!m_window->store->stored.contains("report_type_index"));
        QVERIFY(button("saveButton")->isEnabled());

        press("saveButton");
        // Save stores index 1 and records it as the saved report type.
        QTRY_COMPARE(stored("report_type_index").toInt(), 1);
        QCOMPARE(m_window->ref().read(savedReportTypeIndexProvider), 1);

        // Undo puts the saved choice back, so a Save stores what the drop-down shows.
        emit types->activated(0);
        // After choosing 0, Undo brings back the saved 1, both in the box and in the selected
        // index.
        press("undoButton");
        QTRY_COMPARE(types->currentText(), translate("general.report.vertical"));
        QCOMPARE(m_window->ref().read(selectedReportTypeIndexProvider), 1);
    }

    void aFailingStoreIsNotReportedAsSaved()
    {
        openForm(false);
        QTest::keyClicks(child<QLineEdit>("bottomMarginField"), "5"); // "05"
        // From here on, every write to the fake store fails.
        m_window->store->failWrites = true;
        press("saveButton");
        // A failed store shows the generic error notice instead of the saved toast, and the
        // callback is not run.
        QTRY_COMPARE(m_window->noticeMessage(), translate("error.occurred"));
        QVERIFY(m_window->toasts().isEmpty());
        QCOMPARE(m_saves, 0);
        // The form stays modified and the saved delay keeps its earlier 10, so Save can be tried
        // again.
        QVERIFY(m_window->ref().read(formModifiedProvider));
        QCOMPARE(m_window->ref().read(savedDelayProvider), QStringLiteral("10"));
        QVERIFY(button("saveButton")->isEnabled());
    }

    void thePrinterListFailureIsShownInItsPlace()
    {
        // Dropping the print system and leaving only the preferences store in the registry makes
        // the printer listing fail.
        m_window->printing.reset();
        PluginRegistry::instance().clear();
        PluginRegistry::instance().provide<PreferencesPlugin>(m_window->store);
        openForm(true);
        auto *error = child<QLabel>("printersError");
        QTRY_VERIFY(error->isVisible());
        // The error label takes the drop-down's place, and its text starts with "Error: ".
        QVERIFY(error->text().startsWith(QStringLiteral("Error: ")));
        QVERIFY(!child<QComboBox>("dropDownButton")->isVisible());
    }

    // Each queue is listed by its name with its url below; the url stays the value. A
    // remembered printer the print system no longer lists says so, in the form's language,
    // until another printer is chosen.
    void printerEntriesNameTheQueueAndARemovedOneSaysSo_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("shownText");
        // The two listed queues, plus one entry when the remembered url is no longer listed.
        QTest::addColumn<int>("entries");
        const QString office = QStringLiteral("ipp://localhost/printers/Office");
        const QString gone = QStringLiteral("ipp://localhost/printers/Gone");
        QTest::newRow("listed") << "en_US" << office << "Office" << 2;
        // An unlisted url is shown with a translated note after it: " (not found)" in English, and
        // the Japanese note in full-width brackets with no space.
        QTest::newRow("not listed, English")
            << "en_US" << gone << "ipp://localhost/printers/Gone (not found)" << 3;
        QTest::newRow("not listed, Japanese")
            << "ja_JP" << gone << "ipp://localhost/printers/Gone（見つかりません）" << 3;
    }

    void printerEntriesNameTheQueueAndARemovedOneSaysSo()
    {
        QFETCH(QString, locale);
        QFETCH(QString, remembered);
        QFETCH(QString, shownText);
        QFETCH(int, entries);
        // The locale is switched before the form opens, so the form's texts come in that language.
        QCoro::waitFor(Localization::instance().setLocale(locale));
        m_window->ref().set(selectedPrinterUrlProvider, remembered);
        openForm(false);
        auto *printers = child<QComboBox>("dropDownButton");
        QTRY_COMPARE(printers->count(), entries);
        QCOMPARE(printers->currentText(), shownText);
        QCOMPARE(printers->currentData().toString(), remembered);
        QCOMPARE(printers->accessibleName(), translate("general.printer"));
        const int office = printers->findText(QStringLiteral("Office"));
        QVERIFY(office >= 0);
        // Each entry keeps its url in the detail role, while its text is the queue name.
        QCOMPARE(printers->itemData(office, DropDownEntryDelegate::detailRole).toString(),
                 QStringLiteral("ipp://localhost/printers/Office"));

        // Picking Back drops the extra entry for the missing printer, leaving the two listed ones.
        emit printers->activated(printers->findText(QStringLiteral("Back")));
        QTRY_COMPARE(printers->count(), 2);
        QCOMPARE(printers->currentText(), QStringLiteral("Back"));
        QCOMPARE(m_window->ref().read(selectedPrinterUrlProvider),
                 QStringLiteral("ipp://localhost/printers/Back"));
        // English is set back, since initTestCase sets it only once for all tests.
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
    }

    // The open list draws its current entry highlighted and readable, unlike the fields' white
    // on white, and is wide enough for its widest entry.
    void theOpenListShowsItsCurrentEntryReadably_data()
    {
        QTest::addColumn<QString>("dropDown");
        QTest::newRow("printer") << "dropDownButton";
        QTest::newRow("report type") << "reportTypeDropDown";
    }

    void theOpenListShowsItsCurrentEntryReadably()
    {
        QFETCH(QString, dropDown);
        // A long url and queue name make the second entry the widest one the list must fit.
        m_window->printing->printers = {
            {"ipp://localhost/printers/Office", "Office"},
            {"ipp://print-server.example.com:631/printers/Accounting_Second_Floor_Colour",
             "Accounting_Second_Floor_Colour"}};
        m_window->ref().set(selectedPrinterUrlProvider,
                            QStringLiteral("ipp://localhost/printers/Office"));
        openForm(false);
        auto *box = m_form->findChild<QComboBox *>(dropDown);
        QTRY_VERIFY(box->isVisible() && box->count() == 2);
        // Row 0 is made current, so it is the row drawn highlighted.
        box->setCurrentIndex(0);
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        // A short wait lets the popup finish drawing before it is grabbed.
        QTest::qWait(50);
        const QImage shot = list->viewport()->grab().toImage();
        // When the environment variable names a folder, a screenshot of the open list is saved
        // there, named after the data row with spaces turned into dashes.
        if (const QString folder = qEnvironmentVariable("TARV_SCREENSHOT_DIR"); !folder.isEmpty())
            QVERIFY(list->window()->grab().save(QDir(folder).filePath(
                QStringLiteral("drop-down-open-%1-en.png")
                    .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')))));
        // Widget points are multiplied by the device pixel ratio to index the grabbed image; a
        // ratio of 2 doubles each coordinate.
        const qreal ratio = shot.devicePixelRatio();
        // For one row, the background is sampled 3 px in from the entry's left edge at mid-height,
        // and the contrast is the largest lightness difference from that background anywhere in
        // the entry.
        const auto entryColours = [&](int row) {
            const QRect entry = list->visualRect(box->model()->index(row, 0));
            const QColor background =
                shot.pixelColor(QPoint(entry.left() + 3, entry.center().y()) * ratio);
            int contrast = 0;
            for (int y = entry.top(); y < entry.bottom(); ++y)
                for (int x = entry.left(); x < entry.right(); ++x) {
                    const QColor pixel = shot.pixelColor(QPoint(x, y) * ratio);
                    contrast = qMax(contrast, qAbs(pixel.lightness() - background.lightness()));
                }
            return std::pair{background, contrast};
        };
        const auto [currentBackground, currentContrast] = entryColours(0);
        const auto [otherBackground, otherContrast] = entryColours(1);
        QVERIFY2(currentBackground != otherBackground, "the current entry is not highlighted");
        // A lightness difference above 120, on QColor's 0 to 255 scale, counts as readable text.
        QVERIFY2(currentContrast > 120, "the current entry's text is not readable");
        QVERIFY(otherContrast > 120);
        // The widest entry is measured with the list's own font, and the viewport must be at least
        // that wide.
        const int widest = DropDownEntryDelegate::widestEntry(box->model(), list->font());
        QVERIFY2(list->viewport()->width() >= widest, "the open list cuts its widest entry");
        box->hidePopup();
    }
};

QTEST_MAIN(PrinterFormTest)
#include "printer_form_test.moc"

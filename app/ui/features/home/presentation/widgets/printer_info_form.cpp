/*
 * Builds the printer settings form: six numeric fields two per row, the printer and report type
 * drop-downs, undo and save buttons, the language switch and, outside first setup, a close button.
 * Field texts live in text field controllers read from cells. PrinterInfoFormController runs undo
 * and save and is handed validate and updateButtons as callbacks. Cells for the printers, the
 * selected printer, the report type and the modified flag drive the widgets. relabel redraws every
 * translated text, and each field's current error, after a locale change or a validation.
 */
#include "ui/features/home/presentation/widgets/printer_info_form.h"

#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/features/home/presentation/pages/language_cells.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/l10n/localization.h"
#include "ui/common_widgets/custom_buttons.h"
#include "ui/features/home/presentation/widgets/drop_down_entry_delegate.h"
#include "ui/features/home/presentation/widgets/form_validation.h"
#include "ui/features/home/presentation/widgets/language_widget.h"
#include "ui/features/home/presentation/widgets/printer_info_form_controller.h"
#include "ui/platform/navigation/navigation_service.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Marks the entry of a remembered printer that the print system no longer lists.
constexpr int notFoundRole = DropDownEntryDelegate::detailRole + 1;

} // namespace

PrinterInfoForm::PrinterInfoForm(std::function<void()> onSaved, bool raised, QMargins insets,
                                 bool isInitialSetup, QWidget *parent)
    : QFrame(parent), m_isInitialSetup(isInitialSetup), m_container(&CellContainer::current())
{
    setObjectName(QStringLiteral("printerInfoForm"));
    setProperty("variant", isInitialSetup ? QStringLiteral("home") : QStringLiteral("dialog"));
    setProperty("raised", raised);
    if (raised) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 50));
        setGraphicsEffect(shadow);
    }

    // The order of m_fields fixes much else. It matches fieldNames by index, fixes the order of
    // the cells given to the controller, and places each field at row index/2, column index%2. For
    // example, scale (index 4) lands in row 2, column 0 and delay in row 2, column 1, which leaves
    // row 3 for the drop-downs.
    m_fields = {
        {&topMarginControllerProvider, "general.top", QStringLiteral("(mm)"),
         form_validation::input},
        {&bottomMarginControllerProvider, "general.bottom", QStringLiteral("(mm)"),
         form_validation::input},
        {&leftMarginControllerProvider, "general.left", QStringLiteral("(mm)"),
         form_validation::input},
        {&rightMarginControllerProvider, "general.right", QStringLiteral("(mm)"),
         form_validation::input},
        {&scaleControllerProvider, "general.scale", QStringLiteral("(%)"),
         form_validation::scaleInput},
        {&delayControllerProvider, "general.delay", QString(), form_validation::inputDelayValue},
    };
    QList<const TextFieldCell *> fieldCells;
    for (const Field &field : std::as_const(m_fields))
        fieldCells.append(field.cell);
    // validate and updateButtons reach back into this form. Parenting the controller to the form
    // ties its lifetime to the form's.
    m_controller = new PrinterInfoFormController(
        *m_container, fieldCells, [this] { return validate(); }, std::move(onSaved),
        [this] { updateButtons(); }, this);
    static const char *const fieldNames[] = {"topMarginField",  "bottomMarginField",
                                             "leftMarginField", "rightMarginField",
                                             "scaleField",      "delayField"};

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(insets);
    column->setSpacing(8);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Two columns of equal stretch, each at least 220 pixels wide, keep paired fields lined up.
    grid->setColumnMinimumWidth(0, 220);
    grid->setColumnMinimumWidth(1, 220);
    // A field's message takes room only while it shows: the whole form fits the smallest window.
    grid->setVerticalSpacing(10);
    for (int index = 0; index < m_fields.size(); ++index)
        grid->addWidget(buildField(m_fields[index], QLatin1String(fieldNames[index])), index / 2,
                        index % 2);
    grid->addWidget(buildPrinterDropDown(), 3, 0);
    grid->addWidget(buildReportTypeDropDown(), 3, 1);

    m_undo = new QPushButton(this);
    m_undo->setObjectName(QStringLiteral("undoButton"));
    // The refresh arrow turned to point back.
    const QImage refresh = style()->standardIcon(QStyle::SP_BrowserReload).pixmap(18, 18).toImage();
    m_undo->setIcon(QIcon(QPixmap::fromImage(refresh.mirrored(true, false))));
    setButtonLook(m_undo, ButtonLook::outline);
    // Undo and save run without blocking the click. The buttons follow through updateButtons,
    // which reads the controller's saving flag.
    connect(m_undo, &QPushButton::clicked, this,
            [this] { unawaited(m_controller->undo(), "form undo"); });
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setButtonLook(m_save, ButtonLook::standOut);
    connect(m_save, &QPushButton::clicked, this,
            [this] { unawaited(m_controller->save(), "form save"); });
    grid->addWidget(m_undo, 4, 0);
    grid->addWidget(m_save, 4, 1);
    // The button row is kept at least 44 pixels high.
    grid->setRowMinimumHeight(4, 44);
    column->addLayout(grid);

    auto *language = new LanguageWidget(languageToggle(globalContext()), this);
    column->addWidget(language, 0, Qt::AlignHCenter);
    // relabel skips the close button when it is null.
    if (!isInitialSetup) {
        m_close = new QPushButton(this);
        m_close->setObjectName(QStringLiteral("closeButton"));
        setButtonLook(m_close, ButtonLook::outline);
        connect(m_close, &QPushButton::clicked, this, [this] {
            // The click rejects only when the form's window is a dialog; anywhere else it does
            // nothing.
            if (auto *dialog = qobject_cast<QDialog *>(window()))
                dialog->reject();
        });
        column->addWidget(m_close, 0, Qt::AlignHCenter);
    }

    Ref handle = ref();
    handle.observe(formModifiedProvider, this, [this](bool) { updateButtons(); });
    // The printer list's current value fills the drop-down now, and later values go through the
    // same showPrinters.
    showPrinters(handle.observe(
        printersProvider, this,
        [this](const AsyncValue<QList<PrinterInfo>> &printers) { showPrinters(printers); }));
    // These callbacks ignore the passed value; showSelectedPrinter and showReportType read the
    // cells themselves.
    handle.observe(selectedPrinterUrlProvider, this,
                   [this](const QString &) { showSelectedPrinter(); });
    handle.observe(selectedReportTypeIndexProvider, this, [this](int) { showReportType(); });
    connect(&Localization::instance(), &Localization::localeChanged, this,
            &PrinterInfoForm::relabel);
    // relabel also runs showSelectedPrinter. showReportType then sets the report choice, and
    // updateButtons sets the first enabled states.
    relabel();
    showReportType();
    updateButtons();
}

QWidget *PrinterInfoForm::buildField(Field &field, const QString &name)
{
    auto controller = ref().read(*field.cell);
    field.label = new QLabel(this);
    field.edit = new QLineEdit(controller->text(), this);
    field.edit->setObjectName(name);
    field.label->setBuddy(field.edit);
    field.error = new QLabel(this);
    field.error->setObjectName(name + QStringLiteral("Error"));
    field.error->setProperty("role", QStringLiteral("error"));
    field.error->setWordWrap(true);
    field.error->hide();
    QLineEdit *edit = field.edit;
    // Only textEdited, which user typing emits and setText does not, goes to the controller. This
    // keeps the edit's own setText below from feeding back.
    connect(edit, &QLineEdit::textEdited, controller.get(),
            [controller](const QString &text) { controller->setText(text); });
    // Typing and loads both arrive here; either is a change of the form.
    connect(controller.get(), &TextFieldController::textChanged, this,
            [this, edit](const QString &text) {
                // Comparing first avoids calling setText for a text the edit already holds, which
                // would otherwise move the cursor while the user types.
                if (edit->text() != text)
                    edit->setText(text);
                m_controller->markModified();
            });
    auto *box = labelled(field.label, edit);
    // The error label goes under the edit in the same labelled box.
    box->layout()->addWidget(field.error);
    return box;
}

QWidget *PrinterInfoForm::labelled(QLabel *label, QWidget *control)
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label);
    layout->addWidget(control);
    return box;
}

QWidget *PrinterInfoForm::buildPrinterDropDown()
{
    m_printerLabel = new QLabel(this);
    m_printers = new QComboBox(this);
    m_printers->setObjectName(QStringLiteral("dropDownButton"));
    // The closed drop-down sizes itself for 16 characters plus an icon, not for the longest
    // printer name. showSelectedPrinter widens the open list separately.
    m_printers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_printers->setMinimumContentsLength(16);
    m_printers->setItemDelegate(new DropDownEntryDelegate(m_printers));
    m_printerLabel->setBuddy(m_printers);
    // activated fires only on the user's choice, not on setCurrentIndex, so the form's own updates
    // never call choosePrinter.
    connect(m_printers, &QComboBox::activated, this, &PrinterInfoForm::choosePrinter);
    // The label and the drop-down stay siblings, so that a screen reader names the drop-down
    // after its label; the listing's progress and error take its place by turns.
    auto *box = labelled(m_printerLabel, m_printers);
    m_printersLoading = new QProgressBar(box);
    m_printersLoading->setObjectName(QStringLiteral("printersLoading"));
    // A range of 0 to 0 turns the bar into an indefinite busy indicator.
    m_printersLoading->setRange(0, 0);
    m_printersLoading->setTextVisible(false);
    m_printersLoading->setMaximumHeight(6);
    m_printerError = new QLabel(box);
    m_printerError->setObjectName(QStringLiteral("printersError"));
    m_printerError->setWordWrap(true);
    m_printerError->setProperty("role", QStringLiteral("error"));
    // labelled always gives the box a QVBoxLayout, so the cast holds.
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    layout->addWidget(m_printersLoading);
    layout->addWidget(m_printerError);
    showPrinterPart(m_printersLoading);
    return box;
}

void PrinterInfoForm::showPrinterPart(QWidget *part)
{
    // Exactly one of the three becomes visible; any other widget passed in hides all three.
    for (QWidget *candidate :
         {static_cast<QWidget *>(m_printersLoading), static_cast<QWidget *>(m_printerError),
          static_cast<QWidget *>(m_printers)})
        candidate->setVisible(candidate == part);
}

QWidget *PrinterInfoForm::buildReportTypeDropDown()
{
    m_reportTypeLabel = new QLabel(this);
    m_reportTypes = new QComboBox(this);
    m_reportTypes->setObjectName(QStringLiteral("reportTypeDropDown"));
    m_reportTypeLabel->setBuddy(m_reportTypes);
    m_reportTypes->setItemDelegate(new DropDownEntryDelegate(m_reportTypes));
    // Each item's data is its index in the cell's list, and its text stays empty until relabel
    // translates it. showReportType matches the selected index against that data.
    const QStringList types = ref().read(listReportTypeProvider);
    for (int index = 0; index < types.size(); ++index)
        m_reportTypes->addItem(QString(), index);
    connect(m_reportTypes, &QComboBox::activated, this, [this](int row) {
        // Unlike the printer, the report type is not stored at once; it only marks the form
        // modified.
        ref().set(selectedReportTypeIndexProvider, m_reportTypes->itemData(row).toInt());
        m_controller->markModified();
    });
    return labelled(m_reportTypeLabel, m_reportTypes);
}

void PrinterInfoForm::relabel()
{
    for (Field &field : m_fields) {
        field.label->setText(translate(QLatin1String(field.labelKey)) + field.unit);
        field.edit->setAccessibleName(field.label->text());
        // The message is translated again on every call, so a shown error follows a locale change.
        // It shows only while errorKey is set.
        field.error->setText(field.errorKey ? translate(*field.errorKey) : QString());
        field.error->setVisible(field.errorKey.has_value());
        // The error text doubles as the edit's accessible description, which is empty while the
        // field is valid.
        field.edit->setAccessibleDescription(field.error->text());
    }
    m_printerLabel->setText(translate(QStringLiteral("general.printer")));
    m_printers->setAccessibleName(m_printerLabel->text());
    m_reportTypeLabel->setText(translate(QStringLiteral("general.report.type")));
    m_reportTypes->setAccessibleName(m_reportTypeLabel->text());
    const QStringList types = ref().read(listReportTypeProvider);
    for (int row = 0; row < m_reportTypes->count(); ++row)
        m_reportTypes->setItemText(row, translate(types.value(row)));
    // The not-found entry's text is translated, so it is refreshed here too.
    showSelectedPrinter();
    const std::pair<QPushButton *, const char *> buttons[] = {
        {m_undo, "general.undo"}, {m_save, "general.save"}, {m_close, "general.close"}};
    for (const auto &[button, key] : buttons) {
        if (!button)
            continue;
        button->setText(translate(QLatin1String(key)));
        button->setAccessibleName(button->text());
    }
}

bool PrinterInfoForm::validate()
{
    bool valid = true;
    // Every rule runs even after a failure, so all messages appear at once. The && skips nothing,
    // because the rule is called before it.
    for (Field &field : m_fields) {
        field.errorKey = field.rule(field.edit->text());
        valid = valid && !field.errorKey;
    }
    // relabel shows or clears the messages just set.
    relabel();
    return valid;
}

void PrinterInfoForm::updateButtons()
{
    const bool modified = ref().read(formModifiedProvider);
    const bool saving = m_controller->saving();
    m_undo->setEnabled(modified && !saving);
    // Undo needs a change, but save is also enabled in first setup when nothing changed, so the
    // initial values can be saved as they are. Both are disabled while a save runs.
    m_save->setEnabled((m_isInitialSetup || modified) && !saving);
}

void PrinterInfoForm::showPrinters(const AsyncValue<QList<PrinterInfo>> &printers)
{
    // While loading, the old entries stay in the hidden drop-down until a value arrives.
    if (printers.isLoading()) {
        showPrinterPart(m_printersLoading);
        return;
    }
    if (printers.hasError()) {
        m_printerError->setText(QStringLiteral("Error: ") + printers.errorText());
        m_printerError->setAccessibleName(m_printerError->text());
        showPrinterPart(m_printerError);
        return;
    }
    // clear also drops any not-found entry; showSelectedPrinter below adds it back if it is still
    // needed.
    m_printers->clear();
    // The queue's name to read, its url below it; the url is the value.
    for (const PrinterInfo &printer : printers.value()) {
        // A printer without a name shows its url. The url is the item data that findData matches.
        m_printers->addItem(printer.name.isEmpty() ? printer.url : printer.name, printer.url);
        m_printers->setItemData(m_printers->count() - 1, printer.url,
                                DropDownEntryDelegate::detailRole);
        m_printers->setItemData(m_printers->count() - 1, printer.url, Qt::ToolTipRole);
    }
    showPrinterPart(m_printers);
    showSelectedPrinter();
}

void PrinterInfoForm::showSelectedPrinter()
{
    if (!m_printers)
        return;
    const QString url = ref().read(selectedPrinterUrlProvider);
    // There is at most one not-found entry, and it is removed once the selection moves to another
    // url. For example, if a missing printer A has an entry at row 0 and the cell changes to B,
    // row 0 is removed.
    const int notFound = m_printers->findData(true, notFoundRole);
    if (notFound >= 0 && m_printers->itemData(notFound).toString() != url)
        m_printers->removeItem(notFound);
    int index = m_printers->findData(url);
    if (index >= 0 && m_printers->itemData(index, notFoundRole).toBool())
        m_printers->setItemText(index, translate(QStringLiteral("home.printer_not_found"), {url}));
    // isVisibleTo is false while the loading bar or the error shows, so no entry is inserted
    // before a list arrives. An empty url inserts nothing and leaves index at -1.
    if (index < 0 && !url.isEmpty() && m_printers->isVisibleTo(this)) {
        // A remembered printer that is not listed (since removed) says so rather than showing
        // no choice; it stays the choice until another is made.
        m_printers->insertItem(0, translate(QStringLiteral("home.printer_not_found"), {url}), url);
        m_printers->setItemData(0, true, notFoundRole);
        index = 0;
    }
    // An index of -1 leaves the drop-down with no current choice.
    m_printers->setCurrentIndex(index);
    m_printers->setToolTip(url);
    // The open list as wide as its widest entry, where the field is narrower.
    QAbstractItemView *list = m_printers->view();
    // widestEntry excludes the scroll bar, so its width is added here, plus 2 pixels.
    list->setMinimumWidth(DropDownEntryDelegate::widestEntry(m_printers->model(), list->font()) +
                          list->verticalScrollBar()->sizeHint().width() + 2);
}

void PrinterInfoForm::showReportType()
{
    // A stored index not among the items gives -1, which clears the choice.
    m_reportTypes->setCurrentIndex(
        m_reportTypes->findData(ref().read(selectedReportTypeIndexProvider)));
}

void PrinterInfoForm::choosePrinter(int index)
{
    // The url comes from the item data, so choosing the not-found entry keeps the remembered url.
    const QString url = m_printers->itemData(index).toString();
    Ref handle = ref();
    handle.set(selectedPrinterUrlProvider, url);
    // Stored at once: the choice holds even if the form is closed without saving.
    unawaited(handle.read(homePageControllerProvider)->savePrinterUrl(url), "storing the printer");
    // Although the url is stored already, the form still counts as modified, which enables undo
    // and save.
    m_controller->markModified();
}

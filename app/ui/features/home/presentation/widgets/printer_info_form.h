#pragma once

#include "core/platform/cells/cells.h"
#include "core/platform/plugins/printing_plugin.h"

#include <QFrame>
#include <QMargins>

#include <functional>
#include <optional>

class PrinterInfoFormController;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;

// The printing parameters: four margins, scale, delay, printer and report type, every one
// bound to its cell. Home variant (isInitialSetup): Save always enabled, no Close button.
// Dialog variant: Save and Undo only once something changed, and a Close button.
// The form object itself is the validation state that Save checks; the save and undo flow is
// its PrinterInfoFormController.
class PrinterInfoForm final : public QFrame
{
    Q_OBJECT
public:
    // onSaved runs after every successful save, not waited for.
    PrinterInfoForm(std::function<void()> onSaved, bool raised, QMargins insets,
                    bool isInitialSetup, QWidget *parent = nullptr);

    // Checks every field and shows the message of each one that fails; true when all pass.
    bool validate();

private:
    using Rule = std::optional<QString> (*)(const QString &);
    struct Field
    {
        Field(const TextFieldCell *cell, const char *labelKey, QString unit, Rule rule)
            : cell(cell), labelKey(labelKey), unit(std::move(unit)), rule(rule)
        {}
        const TextFieldCell *cell;
        const char *labelKey;
        QString unit;
        Rule rule;
        QLabel *label = nullptr;
        QLineEdit *edit = nullptr;
        QLabel *error = nullptr;
        std::optional<QString> errorKey;
    };

    QWidget *buildField(Field &field, const QString &name);
    QWidget *buildPrinterDropDown();
    QWidget *buildReportTypeDropDown();
    QWidget *labelled(QLabel *label, QWidget *control);
    void relabel();
    void updateButtons();
    void showPrinters(const AsyncValue<QList<PrinterInfo>> &printers);
    void showPrinterPart(QWidget *part);
    void showSelectedPrinter();
    void showReportType();
    void choosePrinter(int index);
    Ref ref() const { return Ref(*m_container); }

    bool m_isInitialSetup;
    CellContainer *m_container;
    PrinterInfoFormController *m_controller = nullptr;
    QList<Field> m_fields;
    QProgressBar *m_printersLoading = nullptr;
    QComboBox *m_printers = nullptr;
    QLabel *m_printerError = nullptr;
    QComboBox *m_reportTypes = nullptr;
    QLabel *m_printerLabel = nullptr;
    QLabel *m_reportTypeLabel = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
};

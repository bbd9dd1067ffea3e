#pragma once

#include "core/platform/cells/cells.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <functional>

// The save and undo flow of PrinterInfoForm: Save checks the fields (through the form), stores
// the printing parameters, says so in a notice and clears the modified mark; Undo reloads the
// stored values. The form owns it and shows its state; the controller holds no widget.
class PrinterInfoFormController final : public QObject
{
public:
    // validate checks every field and shows what fails; onSaved runs after every successful save;
    // onSavingChanged whenever a store starts or ends.
    PrinterInfoFormController(CellContainer &container, QList<const TextFieldCell *> fields,
                              std::function<bool()> validate, std::function<void()> onSaved,
                              std::function<void()> onSavingChanged, QObject *parent);

    // Whether a store is under way (the buttons wait for it).
    bool saving() const { return m_saving; }

    QCoro::Task<void> save();
    QCoro::Task<void> undo();
    // A change of the form, unless Undo is refilling it.
    void markModified();

private:
    Ref ref() const { return Ref(*m_container); }
    void setSaving(bool saving);

    CellContainer *m_container;
    QList<const TextFieldCell *> m_fields;
    std::function<bool()> m_validate;
    std::function<void()> m_onSaved;
    std::function<void()> m_onSavingChanged;
    bool m_saving = false;
};

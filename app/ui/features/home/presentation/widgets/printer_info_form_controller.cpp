/*
 * Runs the Save and Undo actions of the printing parameters form through cells shared in a
 * CellContainer. save runs the form's validation callback and rewrites the number fields in plain
 * form. It then hands every field's text, the chosen printer and the report type to the home page
 * controller to store. On success it records the saved values and clears the modified flag. undo
 * raises a resetting flag, reloads the stored settings, and lowers the flag only after a short
 * guard delay. markModified ignores changes while that flag is raised, so Undo's refill is not
 * taken for an edit.
 */
#include "ui/features/home/presentation/widgets/printer_info_form_controller.h"

#include "core/features/home/engine/operator_input.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/async/settled.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/preferences/station_settings.h"
#include "core/utils/snackbar.h"
#include "ui/features/home/presentation/widgets/printer_settings_reload.h"
#include "ui/platform/navigation/navigation_service.h"
#include "ui/platform/navigation/overlay_entry.h"

#include <QPointer>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The refill of Undo reports changes for a moment after it completes; they are not edits.
constexpr auto resetGuard = 100ms;

// Started without waiting by undo, and given only the container, so it needs nothing from the
// controller while it waits.
QCoro::Task<void> endResettingAfterGuard(CellContainer *container)
{
    co_await appClock().sleep(resetGuard);
    Ref(*container).set(isResettingProvider, false);
}

// Shared by save and undo: a generic translated title, with the failure's own text as the detail.
void reportFailure(std::exception_ptr failure)
{
    showSnackbar(SnackbarInfo{translate(QStringLiteral("error.occurred")), SnackbarType::danger,
                              exceptionText(failure)});
}

} // namespace

PrinterInfoFormController::PrinterInfoFormController(
    CellContainer &container, QList<const TextFieldCell *> fields, std::function<bool()> validate,
    std::function<void()> onSaved, std::function<void()> onSavingChanged, QObject *parent)
    : QObject(parent), m_container(&container), m_fields(std::move(fields)),
      m_validate(std::move(validate)), m_onSaved(std::move(onSaved)),
      m_onSavingChanged(std::move(onSavingChanged))
{}

// Calls the callback on every call, even when the value is unchanged; save sets true before the
// store and false after it.
void PrinterInfoFormController::setSaving(bool saving)
{
    m_saving = saving;
    if (m_onSavingChanged)
        m_onSavingChanged();
}

void PrinterInfoFormController::markModified()
{
    Ref handle = ref();
    if (!handle.read(isResettingProvider))
        handle.set(formModifiedProvider, true);
}

QCoro::Task<void> PrinterInfoFormController::save()
{
    // save suspends at each co_await, and this pointer turns null if the controller is deleted
    // meanwhile; members are touched after a wait only when it is still set.
    QPointer<PrinterInfoFormController> alive(this);
    Ref handle = ref();
    const auto top = handle.read(topMarginControllerProvider);
    // The switch word never reaches validation or the store: the field is refilled with the stored
    // top margin, or the setting's fallback when reading fails.
    if (top->text() == QLatin1String("vorak")) {
        // The hidden switch that shows the log viewer button.
        handle.set(showLoggerButtonProvider, true);
        top->setText(QString());
        auto reading = handle.read(homePageControllerProvider)->getSavedTopMargin();
        const Settled<QString> stored = co_await settled(std::move(reading));
        if (!stored)
            reportFailure(stored.failure());
        top->setText(stored ? *stored : station_settings::topMargin.fallback());
        // The controller may have gone during the read; stopping here keeps m_validate from being
        // called on it.
        if (!alive)
            co_return;
    }
    // A failed check stores nothing and never enters the saving state.
    if (!m_validate())
        co_return;
    // Saved, and printed with, as the plain number: " 5" and "5." become "5".
    for (const TextFieldCell *cell : std::as_const(m_fields)) {
        const auto controller = handle.read(*cell);
        // When no plain number can be read from the text, it is left as typed for the store.
        const std::optional<QString> plain = normalizedDecimal(controller->text());
        if (plain && *plain != controller->text())
            controller->setText(*plain);
    }

    const auto text = [&handle](const TextFieldCell &cell) { return handle.read(cell)->text(); };
    const QString printerUrl = handle.read(selectedPrinterUrlProvider);
    const QString delay = text(delayControllerProvider);
    // Every value is read before the store starts, so edits made while it runs neither change what
    // is stored nor what is recorded as saved.
    const int reportTypeIndex = handle.read(selectedReportTypeIndexProvider);
    // A copy, so that the callback can still run after the store even if the controller is gone by
    // then.
    const std::function<void()> onSaved = m_onSaved;
    setSaving(true);
    // Waited for: a store that failed must not be reported as saved.
    const auto homeController = handle.read(homePageControllerProvider);
    auto storing = homeController->savePrintingParameters(
        {{text(topMarginControllerProvider), text(bottomMarginControllerProvider),
          text(leftMarginControllerProvider), text(rightMarginControllerProvider),
          text(scaleControllerProvider)},
         printerUrl,
         delay,
         reportTypeIndex});
    const Settled<void> stored = co_await settled(std::move(storing));
    // Only this step needs the controller; the rest uses the cell handle and local copies.
    if (alive)
        setSaving(false);
    if (!stored) {
        reportFailure(stored.failure());
        co_return;
    }
    // These saved cells are what Undo copies back into the form, so they change only after a store
    // that succeeded.
    handle.set(savedReportTypeIndexProvider, reportTypeIndex);
    handle.set(savedDelayProvider, delay);
    showOverlaySnackbar(globalContext(), translate(QStringLiteral("general.toast_saved")),
                        ToastAction::save);
    // Cleared only on success, so a failed store keeps Save and Undo available.
    handle.set(formModifiedProvider, false);
    if (onSaved)
        onSaved();
}

QCoro::Task<void> PrinterInfoFormController::undo()
{
    CellContainer *container = m_container;
    Ref handle = ref();
    // Raised before the reload starts, so that markModified ignores every change the refill
    // causes.
    handle.set(isResettingProvider, true);
    auto reloading = reloadPrinterSettings(handle);
    const Settled<void> reloaded = co_await settled(std::move(reloading));
    if (!reloaded) {
        reportFailure(reloaded.failure());
    } else {
        showOverlaySnackbar(globalContext(), translate(QStringLiteral("general.toast_reset")),
                            ToastAction::reset);
        handle.set(formModifiedProvider, false);
    }
    // Runs after success and failure alike; it is not waited for, so undo returns now while the
    // flag stays raised for the guard time.
    unawaited(endResettingAfterGuard(container), "form reset guard");
}

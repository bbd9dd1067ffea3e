#include "ui/features/home/presentation/widgets/settings_dialog.h"

#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/l10n/localization.h"
#include "ui/features/home/presentation/widgets/fitting_scroll_area.h"
#include "ui/features/home/presentation/widgets/printer_info_form.h"
#include "ui/platform/navigation/overlay_entry.h"

#include <QDialog>
#include <QVBoxLayout>

QDialog *buildSettingsDialog()
{
    auto *dialog = new QDialog();
    dialog->setObjectName(QStringLiteral("settingsDialog"));
    dialog->setWindowTitle(translate(QStringLiteral("general.settings.button")));
    dialog->setAccessibleName(dialog->windowTitle());
    CellContainer *container = &CellContainer::current();
    // The whole form scrolls, Save with it, where the window is too short for it.
    auto *scroll = new FittingScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    auto *form = new PrinterInfoForm(
        [container] {
            unawaited(Ref(*container).read(homePageControllerProvider)->startService(),
                      "restarting the print service after a save");
        },
        false, QMargins(24, 24, 24, 24), false, scroll);
    scroll->setWidget(form);
    // The form's Close button rejects the dialog it sits in.
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(scroll);
    return dialog;
}

QCoro::Task<void> showSettingsDialog(NavigatorContext navigator)
{
    if (!navigator)
        co_return;
    CellContainer *container = &CellContainer::current();
    co_await navigator->showDialog(buildSettingsDialog());
    // The window may have gone away with the dialog (the station shutting down).
    if (!navigator)
        co_return;
    if (Ref(*container).read(formModifiedProvider))
        showOverlaySnackbar(navigator, translate(QStringLiteral("general.toast_reset")),
                            ToastAction::reset);
}

/*
 * Builds an alert with a title, no body and a single confirm button, and shows it on the global
 * navigator if there is one.
 */
#include "ui/platform/navigation/confirmation_dialog.h"

#include "core/platform/async/unawaited.h"
#include "ui/common_widgets/alert_dialog.h"
#include "ui/common_widgets/custom_buttons.h"
#include "ui/platform/navigation/navigation_service.h"

#include <QDialog>
#include <QPushButton>

QDialog *buildConfirmationDialog(std::function<void()> onConfirm, const QString &title)
{
    return buildAlertDialog(
        QStringLiteral("confirmationDialog"), title, QString(), [&onConfirm](QDialog *dialog) {
            // onConfirm is moved into the confirm button, which is parented to the dialog.
            return QList<QPushButton *>{CustomButtons::confirm(std::move(onConfirm), {}, dialog)};
        });
}

void showConfirmationDialog(std::function<void()> onConfirm, const QString &title)
{
    const NavigatorContext navigator = globalContext();
    // Without a navigator nothing is shown and onConfirm never runs.
    if (!navigator)
        return;
    unawaited(navigator->showDialog(buildConfirmationDialog(std::move(onConfirm), title)),
              "showing a confirmation dialog");
}

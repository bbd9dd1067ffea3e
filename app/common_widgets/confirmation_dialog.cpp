/*
 * Builds and shows a one-button confirmation dialog through the shared alert dialog, with its
 * confirm button running onConfirm.
 */
#include "common_widgets/confirmation_dialog.h"

#include "common_widgets/alert_dialog.h"
#include "common_widgets/custom_buttons.h"
#include "navigation_service.h"
#include "platform/async/unawaited.h"

#include <QDialog>
#include <QPushButton>

QDialog *buildConfirmationDialog(std::function<void()> onConfirm, const QString &title)
{
    return buildAlertDialog(
        QStringLiteral("confirmationDialog"), title, QString(), [&onConfirm](QDialog *dialog) {
            return QList<QPushButton *>{CustomButtons::confirm(std::move(onConfirm), {}, dialog)};
        });
}

void showConfirmationDialog(std::function<void()> onConfirm, const QString &title)
{
    const NavigatorContext navigator = globalContext();
    // Without a navigator context nothing is built and onConfirm is dropped.
    if (!navigator)
        return;
    // unawaited starts the dialog's display without waiting for it to close; the text names that
    // work.
    unawaited(navigator->showDialog(buildConfirmationDialog(std::move(onConfirm), title)),
              "showing a confirmation dialog");
}

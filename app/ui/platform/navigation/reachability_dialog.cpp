/*
 * Checks the connection and, when it is down, shows a no-internet alert on the navigator and waits
 * for the operator to close it.
 */
#include "ui/platform/navigation/reachability_dialog.h"

#include "core/platform/l10n/localization.h"
#include "core/utils/reachability.h"
#include "ui/common_widgets/alert_dialog.h"
#include "ui/common_widgets/custom_buttons.h"
#include "ui/platform/navigation/navigation_service.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace {

QDialog *buildNoInternetDialog()
{
    return buildAlertDialog(
        QStringLiteral("noInternetDialog"), translate(QStringLiteral("error.no_internet")),
        translate(QStringLiteral("error.no_internet_try_again")), [](QDialog *dialog) {
            QPointer<QDialog> guarded(dialog);
            // The close button rejects the dialog through a guarded pointer and does nothing if
            // the dialog is already gone.
            auto *close = CustomButtons::confirm(
                [guarded] {
                    if (guarded)
                        guarded->reject();
                },
                translate(QStringLiteral("general.close")), dialog);
            close->setObjectName(QStringLiteral("noInternetCloseButton"));
            return QList<QPushButton *>{close};
        });
}

} // namespace

QCoro::Task<bool> checkInternetWithDialog()
{
    const bool online = co_await checkInternet();
    if (online)
        co_return true;
    // The dialog's result is not used, so any way of closing it yields false; showDialog deletes
    // the dialog afterwards.
    if (const NavigatorContext navigator = globalContext())
        co_await navigator->showDialog(buildNoInternetDialog());
    co_return false;
}

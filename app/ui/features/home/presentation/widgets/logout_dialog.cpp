/*
 * Builds the logout confirmation through buildAlertDialog, supplying a factory that makes the two
 * buttons. The outline No button rejects the dialog, and the confirm button runs the given
 * callback.
 */
#include "ui/features/home/presentation/widgets/logout_dialog.h"

#include "core/platform/l10n/localization.h"
#include "ui/common_widgets/alert_dialog.h"
#include "ui/common_widgets/custom_buttons.h"

#include <QDialog>
#include <QPushButton>

QDialog *buildLogoutDialog(std::function<void()> onLogOut)
{
    return buildAlertDialog(
        QStringLiteral("logoutDialog"), translate(QStringLiteral("general.logout_confirm_message")),
        std::nullopt, [&onLogOut](QDialog *dialog) {
            const QString noText = translate(QStringLiteral("general.no"));
            auto *no = new QPushButton(noText, dialog);
            no->setObjectName(QStringLiteral("logoutNoButton"));
            no->setAccessibleName(noText);
            setButtonLook(no, ButtonLook::outline);
            QObject::connect(no, &QPushButton::clicked, dialog, [dialog, noText] {
                // The answer the dialog closes with: the text of the choice.
                dialog->setProperty("result", noText);
                dialog->reject();
            });
            // The callback is moved into the confirm button; nothing else here uses it afterwards.
            auto *yes = CustomButtons::confirm(std::move(onLogOut),
                                               translate(QStringLiteral("general.yes")), dialog);
            yes->setObjectName(QStringLiteral("logoutYesButton"));
            // No, not Yes, is the default button, so pressing Enter declines the logout.
            yes->setDefault(false);
            no->setDefault(true);
            return QList<QPushButton *>{no, yes};
        });
}

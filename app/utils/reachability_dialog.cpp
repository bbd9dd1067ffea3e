/*
 * Tells the operator that there is no internet. checkInternetWithDialog awaits checkInternet, and
 * only when that fails does it build a dialog with a translated title, a body and a close button.
 * It then awaits showDialog on the global navigator. The dialog is created without a parent and
 * handed to the navigator. The result is false on failure whether or not a navigator exists.
 */
#include "utils/reachability_dialog.h"

#include "common_widgets/custom_buttons.h"
#include "platform/l10n/localization.h"
#include "routing/app_router.h"
#include "utils/reachability.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QDialog *buildNoInternetDialog()
{
    auto *dialog = new QDialog();
    dialog->setObjectName(QStringLiteral("noInternetDialog"));
    const QString title = translate(QStringLiteral("error.no_internet"));
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    dialog->setMinimumWidth(360);
    dialog->setStyleSheet(QStringLiteral("QDialog { background: white; }"));

    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setWordWrap(true);
    QFont font = titleLabel->font();
    // The title is 1.3 times the label's default size, so a 10 pt default becomes 13 pt.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    titleLabel->setFont(font);

    // The labels and the button are parented to the dialog, so they go away with it.
    auto *body = new QLabel(translate(QStringLiteral("error.no_internet_try_again")), dialog);
    body->setObjectName(QStringLiteral("dialogBody"));
    body->setWordWrap(true);

    // The button's callback holds a QPointer, so a press after the dialog is destroyed does
    // nothing instead of touching freed memory.
    QPointer<QDialog> guarded(dialog);
    auto *close = CustomButtons::confirm(
        [guarded] {
            if (guarded)
                guarded->reject();
        },
        translate(QStringLiteral("general.close")), dialog);
    close->setObjectName(QStringLiteral("noInternetCloseButton"));

    auto *actions = new QHBoxLayout();
    // The stretch before the button pushes it to the right edge of the row.
    actions->addStretch();
    actions->addWidget(close);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(titleLabel);
    layout->addWidget(body);
    layout->addLayout(actions);
    return dialog;
}

} // namespace

QCoro::Task<bool> checkInternetWithDialog()
{
    const bool online = co_await checkInternet();
    if (online)
        co_return true;
    // Without a navigator context, no dialog is shown, but the result is still false.
    if (const NavigatorContext navigator = globalContext())
        co_await navigator->showDialog(buildNoInternetDialog());
    co_return false;
}

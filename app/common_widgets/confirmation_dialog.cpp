#include "common_widgets/confirmation_dialog.h"

#include "common_widgets/custom_buttons.h"
#include "platform/async/unawaited.h"
#include "routing/app_router.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QDialog *buildConfirmationDialog(std::function<void()> onConfirm, const QString &title)
{
    auto *dialog = new QDialog();
    dialog->setObjectName(QStringLiteral("confirmationDialog"));
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    dialog->setMinimumWidth(360);
    dialog->setStyleSheet(QStringLiteral("QDialog { background: white; }"));

    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setWordWrap(true);
    QFont font = titleLabel->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    titleLabel->setFont(font);

    auto *body = new QLabel(QString(), dialog);
    body->setObjectName(QStringLiteral("dialogBody"));

    auto *actions = new QHBoxLayout();
    actions->addStretch();
    actions->addWidget(CustomButtons::confirm(std::move(onConfirm), {}, dialog));

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(titleLabel);
    layout->addWidget(body);
    layout->addLayout(actions);
    return dialog;
}

void showConfirmationDialog(std::function<void()> onConfirm, const QString &title)
{
    const NavigatorContext navigator = globalContext();
    if (!navigator)
        return;
    unawaited(navigator->showDialog(buildConfirmationDialog(std::move(onConfirm), title)),
              "showing a confirmation dialog");
}

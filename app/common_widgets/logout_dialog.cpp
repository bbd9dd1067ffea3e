/*
 * Builds the logout question as a white dialog: a bold, wrapping title above No and Yes buttons.
 * No records its text in the "result" property and rejects the dialog; Yes is the shared confirm
 * button running onLogOut. The returned dialog has no parent, so the caller owns it.
 */
#include "common_widgets/logout_dialog.h"

#include "common_widgets/custom_buttons.h"
#include "platform/l10n/localization.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QDialog *buildLogoutDialog(std::function<void()> onLogOut)
{
    const QString title = translate(QStringLiteral("general.logout_confirm_message"));
    auto *dialog = new QDialog();
    dialog->setObjectName(QStringLiteral("logoutDialog"));
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    dialog->setMinimumWidth(360);
    dialog->setStyleSheet(QStringLiteral("QDialog { background: white; }"));

    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setWordWrap(true);
    QFont font = titleLabel->font();
    // 1.3 times the inherited size: 10 points becomes 13.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    titleLabel->setFont(font);

    const QString noText = translate(QStringLiteral("general.no"));
    auto *no = new QPushButton(noText, dialog);
    no->setObjectName(QStringLiteral("logoutNoButton"));
    no->setAccessibleName(noText);
    no->setStyleSheet(outLineButtonStyle());
    // The dialog is the connection's context, and capturing noText by value keeps the text after
    // this function returns.
    QObject::connect(no, &QPushButton::clicked, dialog, [dialog, noText] {
        // The answer the dialog closes with: the text of the choice.
        dialog->setProperty("result", noText);
        dialog->reject();
    });

    // When onLogOut is empty, Yes comes out disabled. Pressing it only runs onLogOut and sets no
    // "result".
    auto *yes = CustomButtons::confirm(std::move(onLogOut),
                                       translate(QStringLiteral("general.yes")), dialog);
    yes->setObjectName(QStringLiteral("logoutYesButton"));
    // confirm() makes its button the default; this hands the default to No, so Enter answers No.
    yes->setDefault(false);
    no->setDefault(true);

    auto *actions = new QHBoxLayout();
    // The stretch pushes both buttons to the right, with No to the left of Yes.
    actions->addStretch();
    actions->addWidget(no);
    actions->addWidget(yes);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(24);
    layout->addWidget(titleLabel);
    layout->addLayout(actions);
    return dialog;
}

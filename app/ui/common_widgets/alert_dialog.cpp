#include "ui/common_widgets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QDialog *buildAlertDialog(const QString &objectName, const QString &title,
                          const std::optional<QString> &body,
                          const std::function<QList<QPushButton *>(QDialog *)> &makeActions)
{
    auto *dialog = new QDialog();
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    dialog->setMinimumWidth(360);

    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setWordWrap(true);
    QFont font = titleLabel->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    titleLabel->setFont(font);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(titleLabel);
    if (body) {
        auto *bodyLabel = new QLabel(*body, dialog);
        bodyLabel->setObjectName(QStringLiteral("dialogBody"));
        bodyLabel->setWordWrap(true);
        layout->addWidget(bodyLabel);
    }
    auto *actions = new QHBoxLayout();
    actions->addStretch();
    for (QPushButton *button : makeActions(dialog))
        actions->addWidget(button);
    layout->addLayout(actions);
    return dialog;
}

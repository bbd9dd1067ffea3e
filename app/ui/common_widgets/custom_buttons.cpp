#include "ui/common_widgets/custom_buttons.h"

#include "core/platform/l10n/localization.h"
#include "ui/startup/station_look.h"

#include <QPushButton>

void setButtonLook(QPushButton *button, ButtonLook look)
{
    static const char *const names[] = {"standOut", "outline", "inert", "plain"};
    button->setProperty("look", QString::fromLatin1(names[static_cast<int>(look)]));
    repolish(button);
}

QPushButton *CustomButtons::confirm(std::function<void()> onPressed, const QString &label,
                                    QWidget *parent)
{
    const QString text = label.isEmpty() ? translate(QStringLiteral("general.confirm")) : label;
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("confirmButton"));
    button->setAccessibleName(text);
    setButtonLook(button, ButtonLook::standOut);
    button->setDefault(true);
    button->setEnabled(bool(onPressed));
    if (onPressed)
        QObject::connect(button, &QPushButton::clicked, button,
                         [action = std::move(onPressed)] { action(); });
    return button;
}

/*
 * Holds the shared button style sheets, each built once as a function-local static, and the
 * confirm button that uses the filled style.
 */
#include "common_widgets/custom_buttons.h"

#include "platform/l10n/localization.h"

#include <QPushButton>

const QString &roundedRectangleShaped()
{
    // The common shape both button styles start from; its padding and minimum sizes apply to every
    // button using them.
    static const QString shape = QStringLiteral(
        "border: 1px solid #BDBDBD; border-radius: 8px; padding: 8px 20px; min-height: 24px;"
        " min-width: 72px;");
    return shape;
}

const QString &standOutButtonStyle()
{
    // Built on the first call only; the returned reference stays valid for the rest of the
    // program.
    static const QString style =
        QStringLiteral("QPushButton { ") + roundedRectangleShaped() +
        QStringLiteral(" background: #0097E0; color: white; font-weight: bold; }"
                       " QPushButton:hover { background: #0088CA; }"
                       " QPushButton:pressed { background: #0079B4; }"
                       " QPushButton:disabled { background: #E0E0E0; color: #9E9E9E; }");
    return style;
}

const QString &outLineButtonStyle()
{
    static const QString style =
        QStringLiteral("QPushButton { ") + roundedRectangleShaped() +
        QStringLiteral(" background: white; color: #0097E0; border: 1px solid #0097E0; }"
                       " QPushButton:hover { background: #E6F5FC; }"
                       " QPushButton:pressed { background: #CCEBF9; }"
                       " QPushButton:disabled { color: #9E9E9E; border: 1px solid #E0E0E0; }");
    return style;
}

QPushButton *CustomButtons::confirm(std::function<void()> onPressed, const QString &label,
                                    QWidget *parent)
{
    // An empty label, including the default {}, falls back to the translation of
    // "general.confirm".
    const QString text = label.isEmpty() ? translate(QStringLiteral("general.confirm")) : label;
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("confirmButton"));
    button->setAccessibleName(text);
    button->setStyleSheet(standOutButtonStyle());
    button->setDefault(true);
    // An empty std::function leaves the button disabled and unconnected, so a click never calls an
    // empty function.
    button->setEnabled(bool(onPressed));
    if (onPressed)
        QObject::connect(button, &QPushButton::clicked, button,
                         [action = std::move(onPressed)] { action(); });
    return button;
}

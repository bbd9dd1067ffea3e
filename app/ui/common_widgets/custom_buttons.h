#pragma once

#include <QString>

#include <functional>

class QPushButton;
class QWidget;

// The shared button looks; the stylesheet (assets/style/station.qss) draws each one.
enum class ButtonLook
{
    // The prominent filled button: a rounded rectangle in the accent colour.
    standOut,
    // The same shape and size on white, with a 1-unit accent border.
    outline,
    // Grey and inert: an action that must wait.
    inert,
    // Quiet, on white.
    plain,
};

// Gives the button that look, also after it was shown.
void setButtonLook(QPushButton *button, ButtonLook look);

// The buttons the dialogs share.
class CustomButtons final
{
public:
    // The prominent confirm button: label, or the translation of "general.confirm" when empty.
    // Pressing it runs onPressed; without an action the button is disabled.
    static QPushButton *confirm(std::function<void()> onPressed, const QString &label = {},
                                QWidget *parent = nullptr);
};

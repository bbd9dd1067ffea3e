#pragma once

#include <QString>

#include <functional>

class QPushButton;
class QWidget;

// The shared button looks, as style sheets built once on first use.
// A rounded rectangle with a thin grey border.
const QString &roundedRectangleShaped();
// The prominent filled button: the rounded rectangle in the accent colour.
const QString &standOutButtonStyle();
// The same shape and size on white, with a 1-unit accent border.
const QString &outLineButtonStyle();

// The buttons the dialogs share.
class CustomButtons final
{
public:
    // The prominent confirm button: label, or the translation of "general.confirm" when empty.
    // Pressing it runs onPressed; without an action the button is disabled.
    static QPushButton *confirm(std::function<void()> onPressed, const QString &label = {},
                                QWidget *parent = nullptr);
};

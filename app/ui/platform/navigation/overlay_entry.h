#pragma once

#include "ui/platform/navigation/navigator.h"

#include <QString>

// The kind of a toast; its position in this list picks the colour: green, red, blue, then black.
enum class ToastAction
{
    save,
    reset,
};

// Draws text in a box over the middle 40 % of the screen, 20 units above its bottom edge, on
// the overlay of context's navigator, and removes it two seconds later. Returns at once;
// toasts raised close together overlap, the newest on top.
void showOverlaySnackbar(const NavigatorContext &context, const QString &text, ToastAction action);

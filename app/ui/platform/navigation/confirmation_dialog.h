#pragma once

#include <QString>

#include <functional>

class QDialog;

// An alert with a title, an empty body and one confirm button that runs onConfirm; closing the
// dialog is onConfirm's job. Shown on the root navigator without waiting for it to close; not
// shown at all while there is no navigator.
void showConfirmationDialog(std::function<void()> onConfirm, const QString &title);

// The dialog itself, for callers that show it their own way.
QDialog *buildConfirmationDialog(std::function<void()> onConfirm, const QString &title);

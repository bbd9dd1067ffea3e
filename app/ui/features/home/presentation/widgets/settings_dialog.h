#pragma once

#include "ui/platform/navigation/navigator.h"

#include <QCoro/QCoroTask>

class QDialog;

// The printer settings as a modal dialog on the given navigator: the dialog variant of the form,
// whose save restarts the print service. Completes when the dialog is closed; closing it with
// unsaved changes shows the "changes discarded" toast.
QCoro::Task<void> showSettingsDialog(NavigatorContext navigator);

// The dialog itself, for callers that show it their own way.
QDialog *buildSettingsDialog();

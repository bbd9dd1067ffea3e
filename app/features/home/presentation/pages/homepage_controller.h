#pragma once

#include "platform/cells/cells.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

// Cells of the home screen, the print service and the settings form.
extern const ValueCell<bool> serviceStartedProvider;
extern const ValueCell<bool> isPrintingBoolProvider;
extern const ValueCell<bool> showAnimationProvider;
extern const ValueCell<bool> showLoggerButtonProvider;
extern const ValueCell<std::optional<QDateTime>> lastSuccessTimeProvider;
extern const ValueCell<QString> appVersionProvider;

extern const TextFieldCell topMarginControllerProvider;
extern const TextFieldCell bottomMarginControllerProvider;
extern const TextFieldCell leftMarginControllerProvider;
extern const TextFieldCell rightMarginControllerProvider;
extern const TextFieldCell scaleControllerProvider;
extern const TextFieldCell delayControllerProvider;
extern const ValueCell<QString> savedDelayProvider;
extern const ValueCell<QString> selectedPrinterUrlProvider;
extern const ValueCell<int> selectedReportTypeIndexProvider;
extern const ValueCell<int> savedReportTypeIndexProvider;
extern const ValueCell<QStringList> listReportTypeProvider;
extern const ValueCell<bool> formModifiedProvider;
extern const ValueCell<bool> isResettingProvider;

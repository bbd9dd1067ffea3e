#pragma once

// The home feature's cells: what the print service, its controller and the screens share.

#include "core/platform/cells/cells.h"
#include "core/platform/plugins/printing_plugin.h"
#include "core/platform/screens/app_version.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class LogSink;

// The printers the print system lists; the first becomes the selection when none is chosen.
extern const AsyncCell<QList<PrinterInfo>> printersProvider;
// The local log that the print service writes to and the log viewer shows.
extern const ValueCell<std::shared_ptr<LogSink>> logProvider;

// Cells of the home screen, the print service and the settings form.
extern const ValueCell<bool> serviceStartedProvider;
extern const ValueCell<bool> isPrintingBoolProvider;
extern const ValueCell<bool> showAnimationProvider;
extern const ValueCell<bool> showLoggerButtonProvider;
extern const ValueCell<std::optional<QDateTime>> lastSuccessTimeProvider;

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

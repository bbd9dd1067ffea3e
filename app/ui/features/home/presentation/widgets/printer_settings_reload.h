#pragma once

#include "core/platform/cells/cells.h"

#include <QCoro/QCoroTask>

// Puts the stored settings back into the form's cells, the report type choice included, so
// that the report type drop-down shows again what a Save would store.
QCoro::Task<void> reloadPrinterSettings(Ref ref);

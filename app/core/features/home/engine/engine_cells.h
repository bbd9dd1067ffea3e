#pragma once

// What the screens show of the engine's book.

#include "core/platform/cells/cells.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

// The ids of the reports being printed right now (a second print of one is not started).
extern const ValueCell<QSet<QString>> printingReportIdsProvider;
// The reports held back while the printer cannot print, waiting to go out in order.
extern const ValueCell<QSet<QString>> heldReportIdsProvider;
// The reports waiting for an automatic try after nothing came out, with the time of the try.
extern const ValueCell<QMap<QString, QDateTime>> pendingRetriesProvider;

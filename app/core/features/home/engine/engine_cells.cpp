/*
 * Defines the three cells behind the engine's book views; each starts empty until the engine
 * publishes its ids and retry times.
 */
#include "core/features/home/engine/engine_cells.h"

const ValueCell<QSet<QString>> printingReportIdsProvider{[](Ref &) { return QSet<QString>(); }};
const ValueCell<QSet<QString>> heldReportIdsProvider{[](Ref &) { return QSet<QString>(); }};
const ValueCell<QMap<QString, QDateTime>> pendingRetriesProvider{
    [](Ref &) { return QMap<QString, QDateTime>(); }};

#pragma once

// The figures the month prints: their names, and those of the process and the station's files
// at the end of each virtual day.

#include <QString>

class QDir;

// Without stops the figures are named "month_uninterrupted.*": a stopped station's tasks stay
// suspended in this process (a real stop ends the process), so only a run without stops measures
// the memory of one station over the whole month.
void printMonthFigure(bool withStops, const QString &name, double value, const char *unit);

// The resident and private memory of the process (also once the allocator has handed back what
// it can) and the sizes of the local log's database and the state file in the station's folder;
// `tag` names the day.
void printDayFigures(bool withStops, const QString &tag, const QDir &stationFolder);

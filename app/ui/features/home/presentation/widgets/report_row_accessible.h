#pragma once

#include "ui/features/home/presentation/widgets/report_row.h"

// A report row as a screen reader meets it: its texts and its mark are labels of the row, each
// named as the row shows it (the mark by its meaning: "printed", not "✓"), with the print button
// between the end and the mark, as on the screen. The row paints them, so they are objects of
// this interface rather than widgets.
//
// Installs the factory that makes these interfaces; the rows call it, and it acts once.
void installReportRowAccessibility();
// Tells a listening screen reader that a cell's name changed.
void announceReportRowCell(ReportRow *row, ReportRow::Cell cell);

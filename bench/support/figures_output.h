#pragma once

#include <QString>

// One measured figure on stdout, as "figure <name> <value> <unit>"; bench/run gathers these lines
// of every run into the results table. Progress and notes go to stderr.
void printFigure(const QString &name, double value, const QString &unit);
void printNote(const QString &text);

#include "figures_output.h"

#include <cstdio>

void printFigure(const QString &name, double value, const QString &unit)
{
    std::printf("figure %s %.6g %s\n", qPrintable(name), value, qPrintable(unit));
    std::fflush(stdout);
}

void printNote(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

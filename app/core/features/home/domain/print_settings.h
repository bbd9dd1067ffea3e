#pragma once

#include <QString>
#include <QStringList>

// What a batch is printed with while the operator has saved nothing else.
inline constexpr double defaultDelayMinutes = 10;
inline constexpr double defaultScalePercent = 100;

// The printing parameters as saved: each the stored text or its default.
struct PrintingParameters
{
    QString top, bottom, left, right, scale;

    // In the order the settings list has them: top, bottom, left, right, scale.
    QStringList toList() const { return {top, bottom, left, right, scale}; }
};

// What the settings form saves: the printing parameters and the delay as the operator typed them,
// the chosen printer and the report type.
struct PrintingChoices
{
    PrintingParameters parameters;
    QString printerUrl;
    QString delay;
    int reportTypeIndex = 0;
};

// What a report's PDF is rendered with: built once per batch from the settings form's cells,
// the saved values and the defaults (HomePageService::readPrintSettings).
struct PrintSettings
{
    // Millimetres, as the operator typed and saved them.
    QString top, bottom, left, right;
    double scalePercent = 100;
    int reportTypeIndex = 0;
};

#pragma once

#include "core/platform/plugins/printing_plugin.h"

#include <QString>

#include <chrono>
#include <optional>

// Numbers the operator types (delay in minutes, scale in percent) are kept as the typed texts and
// read here. A half-typed or wrong text must never cost a batch: it falls back to the last saved
// value, then to the default.

// The one reading of these numbers, for the settings form and the print path alike: a plain
// decimal, "-" allowed in front, digits with an optional fraction ("5", "-1", "2.5", "5.", ".5"),
// blanks around it ignored. No "+", exponents, commas or group separators.
std::optional<double> parseDecimal(const QString &text);
// The number as it is saved, shortest and without blanks ("5." → "5", " .50" → "0.5",
// "-0" → "0"); none when the text is not a plain decimal.
std::optional<QString> normalizedDecimal(const QString &text);

struct ChosenNumber
{
    double value = 0;
    // Set when the live text was not a number: what was used instead, for the error record.
    std::optional<QString> fallbackNote;
};

// The live text's value, else the saved text's, else the default.
ChosenNumber chooseNumber(const QString &what, const QString &live, const QString &saved,
                          double defaultValue);

// Minutes as a wait: negative is none; the longest wait a timer can hold caps it.
std::chrono::milliseconds delayFromMinutes(double minutes);

// Percent as the server's scale factor: shortest decimal form with at least one digit after the
// point ("100" → "1.0", "95" → "0.95", "75.5" → "0.755").
QString scaleQueryText(double percent);

// Report type index 0 is the horizontal report, every other index the vertical one.
QString reportTypeText(int reportTypeIndex);
PageOrientation pageOrientationFor(int reportTypeIndex);

#pragma once

#include <QString>

#include <optional>

// The rules of the settings form's fields. Each returns the message key of a rejected text, or
// nothing when the text passes. A text passes only as a plain decimal (parseDecimal: blanks around
// it allowed, no "+", exponent or comma); all bounds are inclusive; fractions pass.
namespace form_validation {
// Page margins in millimetres: a number no greater than 20 (no lower bound).
std::optional<QString> input(const QString &text);
// Scale in percent: a number from 50 to 100.
std::optional<QString> scaleInput(const QString &text);
// Delay in minutes: a number from 0 to 30.
std::optional<QString> inputDelayValue(const QString &text);
} // namespace form_validation

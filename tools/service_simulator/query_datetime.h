#pragma once

// The "datetime" value of the latest-services call: a local date-time in ISO 8601 extended form
// without a zone, with milliseconds and optionally microseconds, e.g. 2024-05-01T09:59:30.000
// or 2024-05-01T09:59:30.000250.

#include <QString>

#include <optional>

// Microseconds since the epoch, or nothing when the text is not in that form or names a local
// time that does not exist.
std::optional<qint64> parseQueryDateTime(const QString &text);

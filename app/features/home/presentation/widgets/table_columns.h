#pragma once

// Column widths of the report table, in units; the header and the rows share them.
namespace table_columns {
inline constexpr int tableWidth = 900;
inline constexpr int leading = 25;
inline constexpr int carNumber = 125;
inline constexpr int driverName = 130;
inline constexpr int duration = 120;
inline constexpr int start = 120;
inline constexpr int end = 120;
inline constexpr int print = 60;
inline constexpr int gap = 10;
inline constexpr int printed = 80;
} // namespace table_columns

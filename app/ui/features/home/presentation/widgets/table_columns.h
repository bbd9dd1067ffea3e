#pragma once

// Columns of the report table. The widths are shares of the card's width (they are the widths
// in units at the widest card, 900): the header and the rows lay them out with the same shares,
// so the columns line up however wide the window leaves the card.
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
// Room at both ends of the header and of every row, in pixels.
inline constexpr int sidePadding = 12;
// Room a row's text leaves before the next column, in pixels.
inline constexpr int textGap = 10;
// The print button's column never narrows below the button.
inline constexpr int printButtonWidth = print - 8;
} // namespace table_columns

#pragma once

#include <QString>

// Where the printing parameters and the service flag live in the preference store.
namespace printing_preference_keys {
inline const QString topMargin = QStringLiteral("printer_margin_top_key");
inline const QString bottomMargin = QStringLiteral("printer_margin_bottom_key");
inline const QString leftMargin = QStringLiteral("printer_margin_left_key");
inline const QString rightMargin = QStringLiteral("printer_margin_right_key");
inline const QString scale = QStringLiteral("scale_value");
inline const QString delay = QStringLiteral("delay_key");
inline const QString printerUrl = QStringLiteral("selected_printer_key");
inline const QString reportTypeIndex = QStringLiteral("report_type_index");
inline const QString serviceStarted = QStringLiteral("start_service_key");
} // namespace printing_preference_keys

// The values a station that never saved uses (the same texts the settings fields start with).
namespace printing_defaults {
inline const QString topMargin = QStringLiteral("5");
inline const QString bottomMargin = QStringLiteral("0");
inline const QString leftMargin = QStringLiteral("10");
inline const QString rightMargin = QStringLiteral("7");
inline const QString scale = QStringLiteral("100");
inline const QString delay = QStringLiteral("10");
} // namespace printing_defaults

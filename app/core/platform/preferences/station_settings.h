#pragma once

#include "core/platform/preferences/setting.h"

// Every entry the station keeps in the preference store, in one table: key, type, default.
// The sign-in token lives in the credential store instead (TokenHelper).
namespace station_settings {
// clang-format off
//                                      key                                       default
inline const Setting<bool>        isAuthenticated{QStringLiteral("is_authenticated"),          false};
inline const Setting<QStringList> userInfo       {QStringLiteral("user_info_list"),            std::nullopt};
inline const Setting<bool>        serviceStarted {QStringLiteral("start_service_key"),         false};
inline const Setting<QString>     topMargin      {QStringLiteral("printer_margin_top_key"),    QStringLiteral("5")};
inline const Setting<QString>     bottomMargin   {QStringLiteral("printer_margin_bottom_key"), QStringLiteral("0")};
inline const Setting<QString>     leftMargin     {QStringLiteral("printer_margin_left_key"),   QStringLiteral("10")};
inline const Setting<QString>     rightMargin    {QStringLiteral("printer_margin_right_key"),  QStringLiteral("7")};
inline const Setting<QString>     scale          {QStringLiteral("scale_value"),               QStringLiteral("100")};
inline const Setting<QString>     delay          {QStringLiteral("delay_key"),                 QStringLiteral("10")};
inline const Setting<QString>     printerUrl     {QStringLiteral("selected_printer_key"),      std::nullopt};
inline const Setting<qint64>      reportTypeIndex{QStringLiteral("report_type_index"),         std::nullopt};
inline const Setting<QStringList> languageFlags  {QStringLiteral("language_bool"),             std::nullopt};
inline const Setting<QString>     languageCode   {QStringLiteral("lang_code"),                 QStringLiteral("ja")};
inline const Setting<QString>     locale         {QStringLiteral("locale"),                    std::nullopt};
// The sign-in token where an earlier version kept it; moved into the credential store (under the
// same key) when found.
inline const Setting<QString>     legacyToken    {QStringLiteral("personal_token"),            std::nullopt};
// The ids an earlier version admitted lately: moved into the state file when found, then removed
// (migrateRecentReportIds).
inline const Setting<QStringList> recentReportIds{QStringLiteral("recent_report_ids"),         std::nullopt};
// The notices of things that happened once, until the operator acknowledges them
// (stored_file_notices.h).
inline const Setting<QStringList> unacknowledgedNotices{QStringLiteral("unacknowledged_notices"), std::nullopt};
// clang-format on

// The key of every row above: the entries this version owns in a store that may hold others.
inline QStringList keys()
{
    return {isAuthenticated.key, userInfo.key,   serviceStarted.key,  topMargin.key,
            bottomMargin.key,    leftMargin.key, rightMargin.key,     scale.key,
            delay.key,           printerUrl.key, reportTypeIndex.key, languageFlags.key,
            languageCode.key,    locale.key,     legacyToken.key,     recentReportIds.key};
}
} // namespace station_settings

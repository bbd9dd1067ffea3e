#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The version text shown at the bottom of the screens, e.g. "1.4.2.17 [staging]".
QCoro::Task<QString> appVersion();

namespace helper_functions {
// The release text as shown: unchanged in production, otherwise followed by " [APP_ENV]".
QString _getVersion(const QString &text);
// version + "." + build number, the release that error reports carry.
QString releaseText(const QString &version, const QString &buildNumber);
} // namespace helper_functions

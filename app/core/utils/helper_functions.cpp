/*
 * Builds the displayed version text from the package info: version and build number joined by a
 * dot, then tagged with the environment unless the environment is production.
 */
#include "core/utils/helper_functions.h"

#include "core/platform/config/station_config.h"
#include "core/platform/plugins/package_info_plugin.h"
#include "core/platform/plugins/plugin_registry.h"

QCoro::Task<QString> appVersion()
{
    const PackageInfo info = co_await plugin<PackageInfoPlugin>().packageInfo();
    co_return helper_functions::_getVersion(
        helper_functions::releaseText(info.version, info.buildNumber));
}

QString helper_functions::releaseText(const QString &version, const QString &buildNumber)
{
    return version + u'.' + buildNumber;
}

QString helper_functions::_getVersion(const QString &text)
{
    const QString environment = StationConfig::current().appEnvironment.value_or(QString());
    if (environment == QLatin1String("production"))
        return text;
    return text + QStringLiteral(" [") + environment + u']';
}

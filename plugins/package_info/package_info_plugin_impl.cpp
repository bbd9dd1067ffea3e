/*
 * Answers the package-info plug-in from values compiled into this build, and registers that answer
 * as the PackageInfoPlugin.
 */
#include "build_package_info.h"
#include "package_info_registration.h"

#include "core/platform/plugins/package_info_plugin.h"
#include "core/platform/plugins/plugin_registry.h"

PackageInfo buildPackageInfo()
{
    // TARV_VERSION and TARV_BUILD_NUMBER must be string-literal macros set at compile time,
    // because QStringLiteral takes only a literal.
    return PackageInfo{QStringLiteral("TARV Printer"), QStringLiteral(TARV_VERSION),
                       QStringLiteral(TARV_BUILD_NUMBER)};
}

namespace {

class BuildPackageInfo final : public PackageInfoPlugin
{
public:
    QCoro::Task<PackageInfo> packageInfo() override { co_return buildPackageInfo(); }
};

} // namespace

void registerPackageInfoPlugin(PluginRegistrar &registrar)
{
    registrar.provide<PackageInfoPlugin>(std::make_shared<BuildPackageInfo>());
}

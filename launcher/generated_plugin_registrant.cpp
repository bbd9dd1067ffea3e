#include "generated_plugin_registrant.h"

#include "app_folders_registration.h"
#include "connectivity_registration.h"
#include "credential_store_registration.h"
#include "error_reporting_registration.h"
#include "log_database_registration.h"
#include "package_info_registration.h"
#include "preferences_registration.h"
#include "printing_registration.h"
#include "window_registration.h"

#include "core/platform/plugins/plugin_registry.h"

void RegisterGeneratedPlugins(PluginRegistry &registry)
{
    auto connectivity = registry.registrarFor(QStringLiteral("ConnectivityPlusPlugin"));
    registerConnectivityPlugin(connectivity);
    auto logDatabase = registry.registrarFor(QStringLiteral("LogDatabasePlugin"));
    registerLogDatabasePlugin(logDatabase);
    auto packageInfo = registry.registrarFor(QStringLiteral("PackageInfoPlugin"));
    registerPackageInfoPlugin(packageInfo);
    auto appFolders = registry.registrarFor(QStringLiteral("AppFoldersPlugin"));
    registerAppFoldersPlugin(appFolders);
    auto printing = registry.registrarFor(QStringLiteral("PrintingPlugin"));
    registerPrintingPlugin(printing);
    auto errorReporting = registry.registrarFor(QStringLiteral("ErrorReportingPlugin"));
    registerErrorReportingPlugin(errorReporting);
    auto preferences = registry.registrarFor(QStringLiteral("PreferencesPlugin"));
    registerPreferencesPlugin(preferences);
    auto window = registry.registrarFor(QStringLiteral("WindowSizePlugin"));
    registerWindowPlugin(window);
    // The protected credential store comes after the eight listed plug-ins.
    auto credentialStore = registry.registrarFor(QStringLiteral("CredentialStorePlugin"));
    registerCredentialStorePlugin(credentialStore);
}

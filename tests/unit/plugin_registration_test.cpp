/*
 * Registers the generated plugin set into a registry that has a host window. It then checks the
 * registration names in order, and that each plugin interface can be found in the registry.
 */
#include "generated_plugin_registrant.h"

#include "core/platform/plugins/app_folders_plugin.h"
#include "core/platform/plugins/connectivity_plugin.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "core/platform/plugins/error_reporting_plugin.h"
#include "core/platform/plugins/log_database_plugin.h"
#include "core/platform/plugins/package_info_plugin.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/plugins/preferences_plugin.h"
#include "core/platform/plugins/printing_plugin.h"
#include "core/platform/plugins/window_plugin.h"

#include <QTest>
#include <QWidget>

class PluginRegistrationTest final : public QObject
{
    Q_OBJECT

private slots:
    void registersEveryPluginInOrder()
    {
        PluginRegistry registry;
        QWidget window;
        registry.setHostView(&window);
        RegisterGeneratedPlugins(registry);

        // Registration names are not always the interface names: the connectivity plugin registers
        // with a Plus suffix and the window plugin as WindowSizePlugin.
        QCOMPARE(registry.registeredPlugins(),
                 (QStringList{"ConnectivityPlusPlugin", "LogDatabasePlugin", "PackageInfoPlugin",
                              "AppFoldersPlugin", "PrintingPlugin", "ErrorReportingPlugin",
                              "PreferencesPlugin", "WindowSizePlugin", "CredentialStorePlugin"}));
        QVERIFY(registry.find<ConnectivityPlugin>());
        QVERIFY(registry.find<LogDatabasePlugin>());
        QVERIFY(registry.find<PackageInfoPlugin>());
        QVERIFY(registry.find<AppFoldersPlugin>());
        QVERIFY(registry.find<PrintingPlugin>());
        QVERIFY(registry.find<ErrorReportingPlugin>());
        QVERIFY(registry.find<PreferencesPlugin>());
        QVERIFY(registry.find<WindowPlugin>());
        QVERIFY(registry.find<CredentialStorePlugin>());
    }
};

// QTEST_MAIN rather than the GUI-less variant, since the test creates a QWidget, which needs a
// QApplication.
QTEST_MAIN(PluginRegistrationTest)
#include "plugin_registration_test.moc"

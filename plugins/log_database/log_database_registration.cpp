#include "log_database_registration.h"

#include "sqlite_log_database_plugin.h"

#include "core/platform/plugins/plugin_registry.h"

#include <QDebug>
#include <QSqlDatabase>

void registerLogDatabasePlugin(PluginRegistrar &registrar)
{
    const auto plugin = std::make_shared<SqliteLogDatabasePlugin>();
    // The station still runs without it; the local log then keeps nothing.
    if (!QSqlDatabase::isDriverAvailable(plugin->sqlDriverName()))
        qWarning().noquote() << "local log: the Qt SQL driver" << plugin->sqlDriverName()
                             << "is not installed; log records will not be kept";
    registrar.provide<LogDatabasePlugin>(plugin);
}

/*
 * Gives the registry a folder provider that returns the per-user data folder and creates it when
 * asked.
 */
#include "app_folders_registration.h"

#include "core/platform/plugins/app_folders_plugin.h"
#include "core/platform/plugins/plugin_registry.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace {

class StandardAppFolders final : public AppFoldersPlugin
{
public:
    QCoro::Task<QString> applicationSupportDirectory() override
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // mkpath also succeeds on a folder that already exists; an empty location or a failed
        // creation throws, and the error reaches whoever awaits the task.
        if (path.isEmpty() || !QDir().mkpath(path))
            throw std::runtime_error("Cannot create the application data folder " +
                                     path.toStdString());
        co_return path;
    }
};

} // namespace

void registerAppFoldersPlugin(PluginRegistrar &registrar)
{
    registrar.provide<AppFoldersPlugin>(std::make_shared<StandardAppFolders>());
}

#include "ui/main.h"

#include "core/features/home/application/station_stop.h"
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/station_health.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/cells/cell_container.h"
#include "core/platform/config/configuration_check.h"
#include "core/platform/config/dot_env.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/logging/logger.h"
#include "core/platform/plugins/package_info_plugin.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/plugins/window_plugin.h"
#include "core/platform/storage/stored_file_notices.h"
#include "core/startup/error_reporting_startup.h"
#include "ui/my_app.h"

#include <QApplication>
#include <QDebug>

QCoro::Task<void> app::main()
{
    // 1. The toolkit binding: the host created the application object already.
    Q_ASSERT(QApplication::instance());

    // 2. Localisation, with the remembered locale.
    co_await Localization::instance().initialize();

    // 3. The packaged configuration; a missing or empty file, or a value the station cannot work
    // with, stops start-up here.
    DotEnv::instance().load();
    const QStringList configurationWarnings = checkConfiguration(DotEnv::instance());
    for (const QString &warning : configurationWarnings)
        qWarning().noquote() << QString(QStringLiteral("Configuration: ") + warning);

    // 4. Version data for the error-reporting options.
    const PackageInfo package = co_await plugin<PackageInfoPlugin>().packageInfo();

    // 5. Window title and minimum size, not waited for.
    auto &window = plugin<WindowPlugin>();
    unawaited(window.setTitle(QStringLiteral("TARV Printer")), "setting the window title");
    unawaited(window.setMinimumSize(QSize(800, 550)), "setting the minimum window size");

    // 6. Error reporting, and a module of the station that cannot be loaded as a problem of its
    // health.
    co_await startErrorReporting(package);
    watchStationModules();

    // 7. The root view.
    window.showRootView(new AppRoot());

    // 8. What happened once and was not acknowledged before the last stop is told again.
    unawaited(restoreStoredFileNotices(Ref(CellContainer::current())),
              "showing the notices not yet acknowledged");

    // 9. The configuration's warnings in the local log too, now that its cells exist.
    if (!configurationWarnings.isEmpty()) {
        const Logger logger(Ref(CellContainer::current()).read(logProvider));
        for (const QString &warning : configurationWarnings)
            logger.error(QStringLiteral("Configuration: ") + warning);
    }
}

void app::stop()
{
    // Long enough for a busy file's write to be tried, short of a service manager's own limit.
    constexpr std::chrono::seconds writesBound{5};
    if (!CellContainer::exists())
        return; // stopped before the root view was shown: nothing was started
    if (!stopStation(Ref(CellContainer::current()), writesBound))
        qWarning().noquote() << "The station's state file did not take its last changes within"
                             << writesBound.count() << "seconds of the stop";
}

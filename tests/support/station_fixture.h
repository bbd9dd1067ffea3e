#pragma once

// The process-wide state a test of the station stands on, set up clean and restored when the
// fixture ends: the app clock, the plug-in registry, the configuration, the preference cache and
// a cell container with its Ref. Tests make one in init() and drop it in cleanup(); the
// benchmarks' in-process station holds one for its life.

#include "core/platform/cells/cells.h"
#include "core/platform/clock/fake_clock.h"
#include "core/platform/config/dot_env.h"
#include "core/platform/plugins/plugin_registry.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class StationFixture final
{
public:
    // Installs `clock` as the app clock: a fake one unless a benchmark measures real time.
    explicit StationFixture(std::shared_ptr<Clock> clock = std::make_shared<FakeClock>());
    ~StationFixture();
    StationFixture(const StationFixture &) = delete;
    StationFixture &operator=(const StationFixture &) = delete;

    // The installed clock; only for a fixture made on a fake one.
    FakeClock &clock() const;

    // A plug-in the test hands in, under the interface named: provide<PrintingPlugin>(fake).
    template <class Interface>
    void provide(std::type_identity_t<std::shared_ptr<Interface>> implementation)
    {
        PluginRegistry::instance().provide<Interface>(std::move(implementation));
    }
    // A real plug-in, registered as the launcher does: registerPlugin("printing",
    // registerPrintingPlugin).
    void registerPlugin(const QString &name,
                        const std::function<void(PluginRegistrar &)> &registration);

    // The configuration, as the packaged .env would give it.
    void configure(const QString &dotEnvText);

    Ref &ref() { return *m_ref; }

    // The station's log and state file in `folder` (the fixture's own temporary folder when
    // empty), where the launcher would put them in the station's data folder.
    void keepStationFilesIn(const QString &folder = {});
    QString logPath() const { return m_filesFolder + QStringLiteral("/logs.sqlite"); }
    // The messages of the log's records of `level` ("info", "error"), read from its file after
    // the sink has written everything and closed it (the log takes no more records).
    QStringList loggedMessages(const QString &level);
    // Whether the station has work in flight that no clock moves on: an exchange with the server
    // whose answer it has not taken in, or changes to the state file waiting for the disk writer.
    bool workInFlight();
    // A file in the fixture's own temporary folder.
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // The station stops and starts again: its cells are put aside as they are (work suspended in
    // them never resumes) and a new container takes over, with the same log and state file, on
    // `clock` when one is given.
    void restart(std::shared_ptr<Clock> clock = nullptr);

private:
    void useClock(std::shared_ptr<Clock> clock);
    void startCells();
    void openStateFile();

    DotEnv m_configurationBefore;
    std::shared_ptr<Clock> m_clock;
    QTemporaryDir m_folder;
    QString m_filesFolder;
    std::unique_ptr<CellContainer> m_container;
    std::unique_ptr<Ref> m_ref;
    std::vector<std::unique_ptr<CellContainer>> m_stoppedContainers;
};

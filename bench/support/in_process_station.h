#pragma once

#include "core/platform/plugins/printing_plugin.h"
#include "station_fixture.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class FakeConnectivity;
class FakeCredentialStore;
class FakePreferences;
class PreferencesPlugin;

// Where a station's preference store keeps its values: in memory, or in the station's real
// preference file in its folder (each write synced to disk, as on a station).
enum class PreferenceStore
{
    InMemory,
    OnDisk
};

// What a station keeps across a stop: its folder (the local log, the state file) and its
// preference and credential stores (the credentials in memory, standing in for the keyring).
struct StationDisk
{
    explicit StationDisk(PreferenceStore store = PreferenceStore::InMemory);
    ~StationDisk();

    QTemporaryDir dir;
    std::shared_ptr<FakeCredentialStore> credentials;
    // The in-memory store; with PreferenceStore::OnDisk it is not the station's.
    std::shared_ptr<FakePreferences> preferences;
    // The store the station uses.
    std::shared_ptr<PreferencesPlugin> preferenceStore;
};

// The station's print service, in this process, talking to the service over real HTTP: its
// cells, its local log and state file in SQLite files, a network that answers for the loopback
// host, an in-memory credential store, the preference store chosen, and the print system given.
// The poll's delay is 0. It runs on the real clock unless given one.
class InProcessStation final
{
public:
    // `printing` null: the real print system (CUPS, as CUPS_SERVER says). A station of its own
    // disk, signed in with `token`.
    InProcessStation(const QUrl &baseUrl, const QString &token, const QString &printerUrl,
                     std::shared_ptr<PrintingPlugin> printing = nullptr,
                     PreferenceStore preferences = PreferenceStore::InMemory);
    // A station started on a disk an earlier one used: what it finds there is what it has.
    InProcessStation(const QUrl &baseUrl, std::shared_ptr<StationDisk> disk,
                     const QString &printerUrl, std::shared_ptr<PrintingPlugin> printing,
                     std::shared_ptr<Clock> clock = std::make_shared<RealClock>());
    ~InProcessStation();

    Ref &ref() { return m_fixture.ref(); }
    FakeCredentialStore &credentials() { return *m_disk->credentials; }
    FakePreferences &preferences() { return *m_disk->preferences; }
    std::shared_ptr<StationDisk> disk() const { return m_disk; }
    QString logDatabasePath() const { return m_fixture.logPath(); }
    // The folder of its local log, state file and (on disk) preference file.
    QString folder() const { return m_disk->dir.path(); }
    // Empties the in-memory stores' own records of operations (kept for tests, not the station).
    void forgetStoreOperations();

private:
    std::shared_ptr<StationDisk> m_disk;
    std::shared_ptr<FakeConnectivity> m_connectivity;
    StationFixture m_fixture;
};

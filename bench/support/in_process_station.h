#pragma once

#include "platform/plugins/printing_plugin.h"
#include "station_fixture.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class FakeConnectivity;
class FakeCredentialStore;
class FakePreferences;

// What a station keeps across a stop: its folder (the local log, the state file) and its
// preference and credential stores (in memory here, standing in for the files and the keyring).
struct StationDisk
{
    StationDisk();
    ~StationDisk();

    QTemporaryDir dir;
    std::shared_ptr<FakeCredentialStore> credentials;
    std::shared_ptr<FakePreferences> preferences;
};

// The station's print service, in this process, talking to the service over real HTTP: its
// cells, its local log and state file in SQLite files, a network that answers for the loopback
// host, an in-memory preference and credential store, and the print system given. The poll's
// delay is 0. It runs on the real clock unless given one.
class InProcessStation final
{
public:
    // `printing` null: the real print system (CUPS, as CUPS_SERVER says). A station of its own
    // disk, signed in with `token`.
    InProcessStation(const QUrl &baseUrl, const QString &token, const QString &printerUrl,
                     std::shared_ptr<PrintingPlugin> printing = nullptr);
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
    // Empties the in-memory stores' own records of operations (kept for tests, not the station).
    void forgetStoreOperations();

private:
    std::shared_ptr<StationDisk> m_disk;
    std::shared_ptr<FakeConnectivity> m_connectivity;
    StationFixture m_fixture;
};

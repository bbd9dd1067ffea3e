#pragma once

#include "platform/cells/cells.h"
#include "platform/plugins/printing_plugin.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class FakeConnectivity;
class FakeCredentialStore;
class FakePreferences;

// The station's print service, in this process, talking to the service over real HTTP: its
// cells, its local log in an SQLite file, a network that answers for the loopback host, an
// in-memory preference and credential store, and the print system given. The poll's delay is 0.
class InProcessStation final
{
public:
    // `printing` null: the real print system (CUPS, as CUPS_SERVER says).
    InProcessStation(const QUrl &baseUrl, const QString &token, const QString &printerUrl,
                     std::shared_ptr<PrintingPlugin> printing = nullptr);
    ~InProcessStation();

    Ref &ref() { return *m_ref; }
    FakeCredentialStore &credentials() { return *m_credentials; }
    FakePreferences &preferences() { return *m_preferences; }
    QString logDatabasePath() const;
    // Empties the in-memory stores' own records of operations (kept for tests, not the station).
    void forgetStoreOperations();

private:
    QTemporaryDir m_dir;
    std::shared_ptr<FakeConnectivity> m_connectivity;
    std::shared_ptr<FakeCredentialStore> m_credentials;
    std::shared_ptr<FakePreferences> m_preferences;
    std::unique_ptr<CellContainer> m_container;
    std::unique_ptr<Ref> m_ref;
};

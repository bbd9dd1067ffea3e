#include "in_process_station.h"

#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/plugins/connectivity_plugin.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "printing_registration.h"
#include "settings_preferences.h"

#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"

StationDisk::StationDisk(PreferenceStore store)
    : credentials(std::make_shared<FakeCredentialStore>()),
      preferences(std::make_shared<FakePreferences>())
{
    if (store == PreferenceStore::OnDisk)
        preferenceStore =
            std::make_shared<SettingsPreferences>(dir.filePath(QStringLiteral("preferences.ini")));
    else
        preferenceStore = preferences;
}

StationDisk::~StationDisk() = default;

namespace {

std::shared_ptr<StationDisk> signedInDisk(const QString &token, PreferenceStore preferences)
{
    auto disk = std::make_shared<StationDisk>(preferences);
    disk->credentials->items.insert(QStringLiteral("personal_token"), token);
    return disk;
}

} // namespace

InProcessStation::InProcessStation(const QUrl &baseUrl, const QString &token,
                                   const QString &printerUrl,
                                   std::shared_ptr<PrintingPlugin> printing,
                                   PreferenceStore preferences)
    : InProcessStation(baseUrl, signedInDisk(token, preferences), printerUrl, std::move(printing))
{}

InProcessStation::InProcessStation(const QUrl &baseUrl, std::shared_ptr<StationDisk> disk,
                                   const QString &printerUrl,
                                   std::shared_ptr<PrintingPlugin> printing,
                                   std::shared_ptr<Clock> clock)
    : m_disk(std::move(disk)), m_connectivity(std::make_shared<FakeConnectivity>()),
      m_fixture(std::move(clock))
{
    m_connectivity->resolve(QStringLiteral("127.0.0.1"));
    m_connectivity->resolve(QStringLiteral("localhost"));

    if (printing)
        m_fixture.provide<PrintingPlugin>(std::move(printing));
    else
        m_fixture.registerPlugin(QStringLiteral("printing"), registerPrintingPlugin);
    m_fixture.provide<ConnectivityPlugin>(m_connectivity);
    m_fixture.provide<CredentialStorePlugin>(m_disk->credentials);
    m_fixture.provide<PreferencesPlugin>(m_disk->preferenceStore);
    m_fixture.configure(QStringLiteral("BASE_URL=") + baseUrl.toString() +
                        QStringLiteral("\nDO_PRINTING=true\nDASHBOARD_HOST=127.0.0.1\n"
                                       "CONNECTIVITY_TEST_HOST=localhost\n"
                                       // Memory per PDF is measured up to 200 MB.
                                       "MAX_PDF_BYTES=268435456\n"));
    m_fixture.keepStationFilesIn(m_disk->dir.path());
    ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
    ref().set(selectedPrinterUrlProvider, printerUrl);
}

InProcessStation::~InProcessStation() = default;

void InProcessStation::forgetStoreOperations()
{
    m_disk->credentials->operations.clear();
    m_disk->preferences->operations.clear();
    m_connectivity->lookups.clear();
}

#include "in_process_station.h"

#include "features/home/data/print_ledger.h"
#include "features/home/presentation/pages/homepage_controller.h"
#include "platform/config/dot_env.h"
#include "platform/logging/log_sink.h"
#include "platform/plugins/connectivity_plugin.h"
#include "platform/plugins/credential_store_plugin.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/preferences/preferences.h"
#include "printing_registration.h"

#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"

StationDisk::StationDisk()
    : credentials(std::make_shared<FakeCredentialStore>()),
      preferences(std::make_shared<FakePreferences>())
{}

StationDisk::~StationDisk() = default;

namespace {

std::shared_ptr<StationDisk> signedInDisk(const QString &token)
{
    auto disk = std::make_shared<StationDisk>();
    disk->credentials->items.insert(QStringLiteral("personal_token"), token);
    return disk;
}

} // namespace

InProcessStation::InProcessStation(const QUrl &baseUrl, const QString &token,
                                   const QString &printerUrl,
                                   std::shared_ptr<PrintingPlugin> printing)
    : InProcessStation(baseUrl, signedInDisk(token), printerUrl, std::move(printing))
{}

InProcessStation::InProcessStation(const QUrl &baseUrl, std::shared_ptr<StationDisk> disk,
                                   const QString &printerUrl,
                                   std::shared_ptr<PrintingPlugin> printing)
    : m_disk(std::move(disk)), m_connectivity(std::make_shared<FakeConnectivity>())
{
    m_connectivity->resolve(QStringLiteral("127.0.0.1"));
    m_connectivity->resolve(QStringLiteral("localhost"));

    auto &registry = PluginRegistry::instance();
    registry.clear();
    if (printing) {
        registry.provide<PrintingPlugin>(std::move(printing));
    } else {
        auto registrar = registry.registrarFor(QStringLiteral("printing"));
        registerPrintingPlugin(registrar);
    }
    registry.provide<ConnectivityPlugin>(m_connectivity);
    registry.provide<CredentialStorePlugin>(m_disk->credentials);
    registry.provide<PreferencesPlugin>(m_disk->preferences);
    Preferences::resetInstance();
    DotEnv::instance().clear();
    DotEnv::instance().loadFromText(
        QString(QStringLiteral("BASE_URL=") + baseUrl.toString() +
                QStringLiteral("\nDO_PRINTING=true\nDASHBOARD_HOST=127.0.0.1\n"
                               "CONNECTIVITY_TEST_HOST=localhost\n"
                               // Memory per PDF is measured up to 200 MB.
                               "MAX_PDF_BYTES=268435456\n")));

    m_container = std::make_unique<CellContainer>();
    m_ref = std::make_unique<Ref>(*m_container);
    LogSinkOptions options;
    options.databasePath = logDatabasePath();
    m_ref->set(logProvider, std::make_shared<LogSink>(options));
    m_ref->set(printLedgerProvider,
               std::make_shared<PrintLedger>(m_disk->dir.filePath(PrintLedger::fileName)));
    m_ref->read(delayControllerProvider)->setText(QStringLiteral("0"));
    m_ref->set(selectedPrinterUrlProvider, printerUrl);
}

InProcessStation::~InProcessStation()
{
    m_ref.reset();
    m_container.reset();
    PluginRegistry::instance().clear();
    Preferences::resetInstance();
}

QString InProcessStation::logDatabasePath() const
{
    return m_disk->dir.filePath(QStringLiteral("logs.sqlite"));
}

void InProcessStation::forgetStoreOperations()
{
    m_disk->credentials->operations.clear();
    m_disk->preferences->operations.clear();
    m_connectivity->lookups.clear();
}

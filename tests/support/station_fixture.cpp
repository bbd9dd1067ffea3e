#include "station_fixture.h"

#include "core/features/home/data/print_ledger.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/logging/log_sink.h"
#include "core/platform/preferences/preferences.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <stdexcept>

namespace {

// Work suspended on a clock may still hold it after its test; the clocks a fixture installed
// live as long as the process, so nothing wakes on a clock that is gone.
QList<std::shared_ptr<Clock>> &retiredClocks()
{
    static QList<std::shared_ptr<Clock>> clocks;
    return clocks;
}

} // namespace

StationFixture::StationFixture(std::shared_ptr<Clock> clock)
    : m_configurationBefore(DotEnv::instance())
{
    useClock(std::move(clock));
    // The preference cache goes before the registry: it works on the registry's store.
    Preferences::resetInstance();
    PluginRegistry::instance().clear();
    DotEnv::instance().clear();
    startCells();
}

StationFixture::~StationFixture()
{
    m_ref.reset();
    m_container.reset();
    m_stoppedContainers.clear();
    Preferences::resetInstance();
    PluginRegistry::instance().clear();
    DotEnv::instance() = m_configurationBefore;
    useClock(std::make_shared<RealClock>());
}

FakeClock &StationFixture::clock() const
{
    auto *fake = dynamic_cast<FakeClock *>(m_clock.get());
    if (!fake)
        throw std::logic_error("The station fixture runs on a real clock");
    return *fake;
}

void StationFixture::registerPlugin(const QString &name,
                                    const std::function<void(PluginRegistrar &)> &registration)
{
    auto registrar = PluginRegistry::instance().registrarFor(name);
    registration(registrar);
}

void StationFixture::configure(const QString &dotEnvText)
{
    DotEnv::instance().clear();
    DotEnv::instance().loadFromText(dotEnvText);
}

void StationFixture::keepStationFilesIn(const QString &folder)
{
    m_filesFolder = folder.isEmpty() ? m_folder.path() : folder;
    LogSinkOptions options;
    options.databasePath = logPath();
    m_ref->set(logProvider, std::make_shared<LogSink>(options));
    openStateFile();
}

QStringList StationFixture::loggedMessages(const QString &level)
{
    // A listing runs on the sink's worker after every record added before it, so those records
    // are in the file when it ends, also while something else still holds the sink.
    if (const auto sink = m_ref->read(logProvider)) {
        auto listing = sink->records(LogQuery{});
        QCoro::waitFor(listing);
    }
    m_ref->set(logProvider, std::shared_ptr<LogSink>());
    const QString path = logPath();
    QStringList messages;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
        database.setDatabaseName(path);
        if (database.open()) {
            QSqlQuery query(database);
            query.prepare(QStringLiteral("SELECT message FROM log_records WHERE level = ?"));
            query.addBindValue(level);
            query.exec();
            while (query.next())
                messages.append(query.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase(path);
    return messages;
}

bool StationFixture::workInFlight()
{
    if (m_ref->read(printLedgerProvider)->isWriting())
        return true;
    // The station's network managers belong to the application object.
    const auto managers = QCoreApplication::instance()->findChildren<QNetworkAccessManager *>(
        Qt::FindDirectChildrenOnly);
    for (const QNetworkAccessManager *manager : managers)
        for (const QNetworkReply *reply : manager->findChildren<QNetworkReply *>())
            if (reply->isRunning())
                return true;
    return false;
}

void StationFixture::restart(std::shared_ptr<Clock> clock)
{
    // The log goes on in the same sink: a second writer on its file would only contend for it.
    std::shared_ptr<LogSink> log;
    if (!m_filesFolder.isEmpty())
        log = m_ref->read(logProvider);
    m_stoppedContainers.push_back(std::move(m_container));
    if (clock)
        useClock(std::move(clock));
    startCells();
    if (log) {
        m_ref->set(logProvider, log);
        openStateFile();
    }
}

void StationFixture::openStateFile()
{
    m_ref->set(printLedgerProvider,
               std::make_shared<PrintLedger>(m_filesFolder + u'/' + PrintLedger::fileName));
}

void StationFixture::useClock(std::shared_ptr<Clock> clock)
{
    if (m_clock)
        retiredClocks().append(m_clock);
    m_clock = std::move(clock);
    setClock(m_clock);
}

void StationFixture::startCells()
{
    m_container = std::make_unique<CellContainer>();
    m_ref = std::make_unique<Ref>(*m_container);
}

/*
 * Takes log messages on the caller's thread and queues them to a LogDatabase on one worker thread.
 * The database holds a future of its location. The first add, records, clear or
 * writtenByNewerProgram starts finding that location, from the configured path or through the app
 * folders plugin, and settling it releases the waiting work. Each task captures the shared
 * database, which keeps it alive while the task runs.
 */
#include "core/platform/logging/log_sink.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "core/platform/logging/logging_log.h"
#include "core/platform/logging/secret_scrubber.h"
#include "core/platform/plugins/app_folders_plugin.h"
#include "core/platform/plugins/log_database_plugin.h"
#include "core/platform/plugins/plugin_registry.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QPointer>
#include <QtConcurrent>

namespace {
const QString databaseFileName = QStringLiteral("logs.sqlite");
}

LogSink::LogSink() : LogSink(LogSinkOptions{}) {}

LogSink::LogSink(LogSinkOptions options) : m_options(std::move(options))
{
    // Started before its future goes to the database, which blocks on it from the worker.
    m_location.start();
    m_database = std::make_shared<LogDatabase>(m_location.future(), m_options.maxRecords);
    // One thread that never expires: the database connection belongs to it.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

LogSink::~LogSink()
{
    // Unblocks work still waiting for a location, then closes the database on its own thread.
    if (!m_location.future().isFinished())
        settleLocation({});
    // This runs after all earlier queued work, so close happens on the worker thread.
    m_worker.start([database = std::move(m_database)] { database->close(); });
    m_worker.waitForDone();
}

void LogSink::add(LogLevel level, const QString &message)
{
    locateDatabase();
    LogRecord record;
    // The time is taken when add is called and stored in UTC; secrets are scrubbed before the
    // record is queued.
    record.time = appClock().now().toUTC();
    record.level = level;
    record.message = scrubSecrets(message);
    m_worker.start(
        [database = m_database, record = std::move(record)] { database->insert(record); });
    // Emitted once the record is queued, before the worker has written it.
    emit changed();
}

QCoro::Task<QList<LogRecord>> LogSink::records(LogQuery query)
{
    locateDatabase();
    auto listing = QtConcurrent::run(&m_worker, [database = m_database, query = std::move(query)] {
        return database->list(query);
    });
    // Touches nothing of this sink after the wait: the sink may be gone by then.
    co_return co_await listing;
}

QCoro::Task<void> LogSink::clear()
{
    locateDatabase();
    QPointer<LogSink> self(this);
    auto clearing = QtConcurrent::run(&m_worker, [database = m_database] { database->clear(); });
    co_await clearing;
    // The sink may be destroyed during the wait, and the guard keeps the signal from reaching it.
    if (self)
        emit self->changed();
}

QCoro::Task<std::optional<QString>> LogSink::writtenByNewerProgram()
{
    locateDatabase();
    auto asking = QtConcurrent::run(
        &m_worker, [database = m_database] { return database->writtenByNewerProgram(); });
    co_return co_await asking;
}

void LogSink::locateDatabase()
{
    if (m_locating)
        return;
    m_locating = true;
    if (!m_options.databasePath.isEmpty()) {
        const auto plugin = PluginRegistry::instance().find<LogDatabasePlugin>();
        settleLocation(
            {m_options.databasePath, plugin ? plugin->sqlDriverName() : QStringLiteral("QSQLITE")});
        return;
    }
    unawaited(findDatabaseFolder(), "finding the folder of the local log");
}

QCoro::Task<void> LogSink::findDatabaseFolder()
{
    QPointer<LogSink> self(this);
    LogDatabaseLocation location;
    try {
        const QString driverName = plugin<LogDatabasePlugin>().sqlDriverName();
        const QString folder = co_await plugin<AppFoldersPlugin>().applicationSupportDirectory();
        if (folder.isEmpty())
            throw std::runtime_error("the application data folder is unknown");
        location = {QDir(folder).filePath(databaseFileName), driverName};
    } catch (const std::exception &error) {
        qCWarning(lcLocalLog) << "local log: no database:" << error.what();
    }
    // The sink may be gone, or its destructor may already have settled the location.
    if (self && !m_location.future().isFinished())
        settleLocation(std::move(location));
}

void LogSink::settleLocation(LogDatabaseLocation location)
{
    m_location.addResult(std::move(location));
    m_location.finish();
}

#include "station_facts.h"

#include "settings_preferences.h"
#include "single_instance.h"

#include "core/features/home/data/print_ledger.h"
#include "core/features/home/data/state_file_schema.h"
#include "core/features/home/engine/fetch_window.h"
#include "core/platform/preferences/station_settings.h"
#include "core/platform/storage/sqlite_schema.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <csignal>

namespace {

// How long a printer may hold reports before the fleet's heartbeat reports it.
constexpr qint64 heldLongSeconds = 10 * 60;

template <class T> std::optional<T> storedValue(QSettings &settings, const Setting<T> &setting)
{
    const QVariant stored = settings.value(QStringLiteral("preferences/") + setting.key);
    if (!stored.isValid())
        return std::nullopt;
    // Of its own type or nothing, as the station reads it.
    const QVariant value = SettingsPreferences::decode(stored);
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return value.value<T>();
}

void readSettings(StationFacts &facts)
{
    // Made, but never written: a QSettings without changes leaves its file as it found it.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TARV"),
                       QStringLiteral("TARV Printer"));
    facts.settingsPath = settings.fileName();
    if (!QFileInfo::exists(facts.settingsPath))
        return; // a station never set up: nobody signed in
    if (settings.status() == QSettings::AccessError) {
        facts.settingsProblem = QStringLiteral("it cannot be read");
        return;
    }
    if (settings.status() == QSettings::FormatError) {
        facts.settingsProblem = QStringLiteral("it is damaged");
        return;
    }
    const int version =
        settings.value(SettingsPreferences::versionKey, SettingsPreferences::schemaVersion).toInt();
    if (version > SettingsPreferences::schemaVersion) {
        facts.settingsProblem =
            QStringLiteral("it was written by a newer version (%1)").arg(version);
        return;
    }
    const QStringList user =
        storedValue(settings, station_settings::userInfo).value_or(QStringList{});
    facts.signedIn = storedValue(settings, station_settings::isAuthenticated).value_or(false) &&
                     user.size() >= 2;
    if (facts.signedIn) {
        facts.companyId = user.at(0);
        facts.userId = user.at(1);
    }
    facts.printerUrl = storedValue(settings, station_settings::printerUrl).value_or(QString());
    facts.printingStarted = storedValue(settings, station_settings::serviceStarted).value_or(false);
}

// Read-only, and never a file beside it: with the journal and its index there (a running station
// keeps both), SQLite reads through them; without a journal the file is opened as immutable, which
// creates nothing. A journal without its index would need one made: the file is then read as it
// is, without the journal's latest changes.
QString stateFileUri(const QString &path, bool *journalNotRead)
{
    const bool journal = QFileInfo::exists(path + QStringLiteral("-wal"));
    const bool index = QFileInfo::exists(path + QStringLiteral("-shm"));
    *journalNotRead = journal && !index;
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
           (journal && index ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=ro&immutable=1"));
}

QString problemOf(const QSqlError &error)
{
    // SQLITE_BUSY and SQLITE_LOCKED: another process holds the file for longer than the wait.
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("5") || code == QLatin1String("6"))
        return QStringLiteral("it is busy: ") + error.text();
    return QStringLiteral("it cannot be read (damaged?): ") + error.text();
}

// Runs a query of the signed-in company's rows; false, with the file's problem noted, when it
// fails.
bool selectOfCompany(QSqlQuery &query, const QString &statement, const QString &key,
                     StationFacts &facts)
{
    query.prepare(statement);
    query.addBindValue(key);
    if (query.exec())
        return true;
    facts.stateProblem = problemOf(query.lastError());
    return false;
}

void readStateRows(QSqlDatabase &database, StationFacts &facts, const QDateTime &now)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        facts.stateProblem = problemOf(query.lastError());
        return;
    }
    const int version = query.value(0).toInt();
    if (version > stateFileSchema().current()) {
        facts.stateProblem = QStringLiteral("it was written by a newer version (%1)").arg(version);
        return;
    }
    // Layout 1 kept the promises by "<company id>/<user id>"; a later one by the company, whichever
    // of its accounts made them. A file the station has not opened since is read as it lies.
    const bool byAccount = version < 2;
    const QString key = byAccount ? facts.companyId + u'/' + facts.userId : facts.companyId;
    const QString column = byAccount ? QStringLiteral("account") : QStringLiteral("company");
    if (!selectOfCompany(query,
                         QStringLiteral("SELECT reference FROM watermark WHERE ") + column +
                             QStringLiteral(" = ?"),
                         key, facts))
        return;
    if (query.next()) {
        const QDateTime reference =
            QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs);
        // The watermark is the newest answered poll's reference moment, which lies that far
        // before the poll.
        if (reference.isValid())
            facts.lastAnsweredPoll = reference.addSecs(fetchLookBack.count());
    }
    if (!selectOfCompany(query,
                         QStringLiteral("SELECT due_at FROM unsettled WHERE ") + column +
                             QStringLiteral(" = ?"),
                         key, facts))
        return;
    while (query.next()) {
        const QDateTime due = QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs);
        if (due.isValid() && due > now) {
            ++facts.waiting;
            continue;
        }
        ++facts.held;
        if (!due.isValid() || due.secsTo(now) > heldLongSeconds)
            ++facts.heldLong;
    }
}

void readState(StationFacts &facts, const QDateTime &now)
{
    facts.statePath = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                          .filePath(PrintLedger::fileName);
    facts.stateFound = QFileInfo::exists(facts.statePath);
    if (!facts.stateFound)
        return;
    if (!QFileInfo(facts.statePath).isReadable()) {
        facts.stateProblem = QStringLiteral("it cannot be read");
        return;
    }
    const QString connection = QStringLiteral("tarv-status");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
        database.setDatabaseName(stateFileUri(facts.statePath, &facts.journalNotRead));
        if (database.open())
            readStateRows(database, facts, now);
        else
            facts.stateProblem = problemOf(database.lastError());
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

bool processExists(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The lock is looked at, never taken: taking a stale one would stand in a starting station's way.
void readLock(StationFacts &facts)
{
    // A runtime folder that is not there holds no lock, and Qt makes the one it is asked for: it
    // is left out without asking.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QStringList folders =
        !runtime.isEmpty() && !QFileInfo(runtime).isDir()
            ? QStringList{QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)}
            : SingleInstance::defaultFolders();
    for (const QString &folder : std::as_const(folders)) {
        const QString path = SingleInstance(folder).lockPath();
        qint64 pid = 0;
        if (!QFileInfo::exists(path) || !QLockFile(path).getLockInfo(&pid, nullptr, nullptr))
            continue;
        if (processExists(pid)) {
            facts.stationPid = pid;
            facts.stationSince = QFileInfo(path).lastModified();
        }
        return;
    }
}

} // namespace

StationFacts readStationFacts(const QDateTime &now)
{
    StationFacts facts;
    readSettings(facts);
    if (facts.settingsProblem.isEmpty())
        readState(facts, now);
    readLock(facts);
    return facts;
}

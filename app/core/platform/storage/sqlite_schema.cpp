#include "core/platform/storage/sqlite_schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <optional>

namespace {

const char *const journalSuffixes[] = {"-wal", "-shm", "-journal"};

// SQLite's primary result codes that say the file itself is broken (SQLITE_ERROR is a statement
// the file's layout does not take); every other failure (busy, locked, read-only, I/O, full,
// cannot open) says nothing about the file.
constexpr int sqliteError = 1;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

SchemaCheck failed(const QSqlError &error)
{
    SchemaCheck check;
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff; // extended codes too
    const bool damage =
        numeric && (code == sqliteError || code == sqliteCorrupt || code == sqliteNotADatabase);
    check.kind = damage ? SchemaCheck::Kind::damaged : SchemaCheck::Kind::unavailable;
    check.error = error.text();
    return check;
}

// The first value of the statement's first row; nothing (and the error in `check`) when it fails.
std::optional<QVariant> valueOf(QSqlDatabase &database, const QString &statement,
                                std::optional<SchemaCheck> &check)
{
    QSqlQuery query(database);
    if (!query.exec(statement)) {
        check = failed(query.lastError());
        return std::nullopt;
    }
    if (!query.next()) {
        if (query.lastError().isValid())
            check = failed(query.lastError());
        else
            check = SchemaCheck{SchemaCheck::Kind::damaged, 0, false,
                                statement + QStringLiteral(" gave no answer")};
        return std::nullopt;
    }
    return query.value(0);
}

// The integrity and the version, read without writing anything; `ready` also for an older one.
SchemaCheck checkIntegrityAndVersion(QSqlDatabase &database, const SqliteSchema &schema,
                                     int *tables = nullptr)
{
    std::optional<SchemaCheck> failure;
    const auto integrity = valueOf(database, QStringLiteral("PRAGMA quick_check"), failure);
    if (!integrity)
        return *failure;
    if (integrity->toString() != QLatin1String("ok"))
        return SchemaCheck{SchemaCheck::Kind::damaged, 0, false, integrity->toString()};
    const auto version = valueOf(database, QStringLiteral("PRAGMA user_version"), failure);
    const auto count =
        valueOf(database, QStringLiteral("SELECT count(*) FROM sqlite_master"), failure);
    if (!version || !count)
        return *failure;
    SchemaCheck check;
    check.foundVersion = version->toInt();
    if (check.foundVersion > schema.current())
        check.kind = SchemaCheck::Kind::newer;
    if (tables)
        *tables = count->toInt();
    return check;
}

QString nextInspectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tarv-inspection-%1").arg(++counter);
}

} // namespace

SchemaCheck inspectSchema(const QString &path, const SqliteSchema &schema)
{
    if (QFileInfo(path).size() == 0)
        return {}; // none yet, or made empty for SQLite to fill
    const QString shm = path + QStringLiteral("-shm");
    const QString wal = path + QStringLiteral("-wal");
    const bool hadShm = QFileInfo::exists(shm);
    const bool hadWal = QFileInfo::exists(wal);
    SchemaCheck check;
    const QString name = nextInspectionName();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // A read-only connection never merges the log into the file, not even as it closes; an
        // index of the log that is there already is only read.
        QUrl uri = QUrl::fromLocalFile(path);
        uri.setQuery(hadShm ? QStringLiteral("mode=ro&readonly_shm=1") : QStringLiteral("mode=ro"));
        database.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        database.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
        if (database.open())
            check = checkIntegrityAndVersion(database, schema);
        else
            check = failed(database.lastError());
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (check.kind == SchemaCheck::Kind::damaged) {
        // Kept as it was found: no journal file of the inspection's own goes with it.
        if (!hadShm)
            QFile::remove(shm);
        if (!hadWal && QFileInfo(wal).size() == 0)
            QFile::remove(wal);
    }
    return check;
}

SchemaCheck prepareSchema(QSqlDatabase database, const SqliteSchema &schema)
{
    int tables = 0;
    SchemaCheck check = checkIntegrityAndVersion(database, schema, &tables);
    if (check.kind != SchemaCheck::Kind::ready || check.foundVersion == schema.current())
        return check;

    if (!database.transaction())
        return failed(database.lastError());
    const auto fail = [&](const QSqlError &error) {
        database.rollback();
        return failed(error);
    };
    for (int step = check.foundVersion; step < schema.current(); ++step) {
        for (const QString &statement : schema.steps.at(step)) {
            QSqlQuery query(database);
            if (!query.exec(statement))
                return fail(query.lastError());
        }
    }
    // The version cannot be a bound value; it is a number of ours.
    QSqlQuery stamp(database);
    if (!stamp.exec(QStringLiteral("PRAGMA user_version = %1").arg(schema.current())))
        return fail(stamp.lastError());
    if (!database.commit())
        return fail(database.lastError());
    check.migrated = tables > 0;
    return check;
}

QString damagedFileName(const QString &path, const QDateTime &moment)
{
    const QFileInfo file(path);
    const QString stamp = moment.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = file.completeSuffix();
    QString name = file.baseName() + QStringLiteral(".damaged-") + stamp;
    if (!suffix.isEmpty())
        name += u'.' + suffix;
    return file.dir().filePath(name);
}

QString moveDamagedFileAside(const QString &path, const QDateTime &moment)
{
    QString target = damagedFileName(path, moment);
    // A second damaged file within the same second keeps the first.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = damagedFileName(path, moment) + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, target))
        return {};
    for (const char *suffix : journalSuffixes) {
        const QString journal = path + QLatin1String(suffix);
        if (QFileInfo::exists(journal))
            QFile::rename(journal, target + QLatin1String(suffix));
    }
    return target;
}

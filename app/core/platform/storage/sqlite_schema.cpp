#include "core/platform/storage/sqlite_schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace {

const char *const journalSuffixes[] = {"-wal", "-shm", "-journal"};

// The first value of the statement's first row; nothing (and the error) when it fails.
std::optional<QVariant> valueOf(QSqlDatabase &database, const QString &statement, QString &error)
{
    QSqlQuery query(database);
    if (!query.exec(statement) || !query.next()) {
        error = query.lastError().text();
        if (error.trimmed().isEmpty())
            error = statement + QStringLiteral(" gave no answer");
        return std::nullopt;
    }
    return query.value(0);
}

} // namespace

SchemaCheck prepareSchema(QSqlDatabase database, const SqliteSchema &schema)
{
    SchemaCheck check;
    QString error;
    // Read only: a damaged file shows itself here, before anything could be written into it.
    const auto integrity = valueOf(database, QStringLiteral("PRAGMA quick_check"), error);
    if (!integrity || integrity->toString() != QLatin1String("ok")) {
        check.kind = SchemaCheck::Kind::damaged;
        check.error = integrity ? integrity->toString() : error;
        return check;
    }
    const auto version = valueOf(database, QStringLiteral("PRAGMA user_version"), error);
    const auto tables =
        valueOf(database, QStringLiteral("SELECT count(*) FROM sqlite_master"), error);
    if (!version || !tables) {
        check.kind = SchemaCheck::Kind::damaged;
        check.error = error;
        return check;
    }
    check.foundVersion = version->toInt();
    if (check.foundVersion > schema.current()) {
        check.kind = SchemaCheck::Kind::newer;
        return check;
    }
    if (check.foundVersion == schema.current())
        return check;

    if (!database.transaction()) {
        check.kind = SchemaCheck::Kind::damaged;
        check.error = database.lastError().text();
        return check;
    }
    const auto fail = [&](const QString &what) {
        database.rollback();
        check.kind = SchemaCheck::Kind::damaged;
        check.error = what;
        return check;
    };
    for (int step = check.foundVersion; step < schema.current(); ++step) {
        for (const QString &statement : schema.steps.at(step)) {
            QSqlQuery query(database);
            if (!query.exec(statement))
                return fail(query.lastError().text());
        }
    }
    // The version cannot be a bound value; it is a number of ours.
    QSqlQuery stamp(database);
    if (!stamp.exec(QStringLiteral("PRAGMA user_version = %1").arg(schema.current())))
        return fail(stamp.lastError().text());
    if (!database.commit())
        return fail(database.lastError().text());
    check.migrated = tables->toInt() > 0;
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

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QDateTime;
class QSqlDatabase;

// The layout of one of the station's SQLite files by version, kept in the file's user_version.
// steps.at(n) brings a file of version n to version n + 1. Version 0 is a new, empty file or one
// written before files carried a version; its step creates what is missing, so that such a file
// becomes version 1 with its contents untouched.
struct SqliteSchema
{
    QList<QStringList> steps;

    int current() const { return int(steps.size()); }
};

struct SchemaCheck
{
    enum class Kind
    {
        // The file has the current layout now (made, migrated or found so).
        ready,
        // Written by a newer program: nothing was changed in it.
        newer,
        // Not a database, or one whose pages do not hold together.
        damaged,
        // It cannot be read or written now (another program holds its lock, it or its folder is
        // read-only, the disk fails): nothing was changed, and it may be tried again later.
        unavailable,
    };
    Kind kind = Kind::ready;
    // The version the file had; for a new, empty file 0.
    int foundVersion = 0;
    // The file had contents that were brought up to the current version.
    bool migrated = false;
    QString error;
};

// Checks the file as it lies on disk, through a read-only connection that changes neither the
// file nor its journal files (it never merges a write-ahead log into the file), so that a
// damaged file can be kept as it was found. `ready` for a sound file of this or an older version,
// and for one that does not exist yet or is empty.
SchemaCheck inspectSchema(const QString &path, const SqliteSchema &schema);

// Reads the file's version and checks it; brings an older file to the current version in one
// transaction; changes nothing in a newer or damaged one. Call before anything else writes to
// the file (journal mode included).
SchemaCheck prepareSchema(QSqlDatabase database, const SqliteSchema &schema);

// The name a damaged file is moved aside to, beside it, with the moment in it:
// "station_state.sqlite" becomes "station_state.damaged-20240501-090000.sqlite".
QString damagedFileName(const QString &path, const QDateTime &moment);

// Moves the damaged file, and the journal files SQLite keeps beside it, aside under
// damagedFileName; never deletes anything. The new path, or an empty text when it could not.
QString moveDamagedFileAside(const QString &path, const QDateTime &moment);

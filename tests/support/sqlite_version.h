#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// The layout version an SQLite file says it has (its user_version), read and written from
// outside the station as another program would; -1 when it cannot be read.
inline int sqliteUserVersion(const QString &path)
{
    int version = -1;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
        database.setDatabaseName(path);
        QSqlQuery query(database);
        if (database.open() && query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
            version = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(path);
    return version;
}

// Makes the file (a new, empty database when there is none) say it has `version`.
inline bool setSqliteUserVersion(const QString &path, int version)
{
    bool done = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
        database.setDatabaseName(path);
        QSqlQuery query(database);
        done =
            database.open() && query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
    QSqlDatabase::removeDatabase(path);
    return done;
}

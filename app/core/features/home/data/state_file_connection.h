#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QSqlQuery;
struct SchemaCheck;

// The state file's SQLite connection, used on the disk writer's thread only (a Qt SQL connection
// belongs to the thread that opened it).
class StateFileConnection final
{
public:
    explicit StateFileConnection(const QString &path);
    ~StateFileConnection();
    StateFileConnection(const StateFileConnection &) = delete;
    StateFileConnection &operator=(const StateFileConnection &) = delete;

    QSqlDatabase database() const;

    // Empty on success, else what failed; `check` tells what the file's layout was.
    QString open(SchemaCheck &check);

    // Runs a statement with its bound values; false (and the error in lastError) on failure.
    bool run(const QString &statement, const QVariantList &values = {},
             QSqlQuery *result = nullptr);
    // Runs one statement once for each row of bound values, prepared once; false (and the error
    // in lastError) on the first failure.
    bool runEach(const QString &statement, const QList<QVariantList> &rows);

    QString lastError() const { return m_lastError; }

private:
    QString m_connectionName;
    QString m_lastError;
};

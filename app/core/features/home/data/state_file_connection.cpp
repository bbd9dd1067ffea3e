/*
 * Wraps one named Qt SQLite connection to the state file. The constructor registers it, and open()
 * prepares the schema and then tunes the file. run and runEach execute statements and keep the
 * last error text. The destructor closes the connection and unregisters it.
 */
#include "core/features/home/data/state_file_connection.h"

#include "core/features/home/data/state_file_schema.h"

#include "core/platform/storage/sqlite_schema.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

QString nextConnectionName()
{
    // Qt keeps connections by name, so each instance gets its own name, and a second connection to
    // the same file does not replace the first.
    static std::atomic<int> counter{0};
    return QStringLiteral("tarv-print-ledger-%1").arg(++counter);
}

} // namespace

StateFileConnection::StateFileConnection(const QString &path)
    : m_connectionName(nextConnectionName())
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    database.setDatabaseName(path);
}

StateFileConnection::~StateFileConnection()
{
    {
        // The handle lives in this inner scope so that it is gone before removeDatabase, which
        // expects no copy of the connection to remain.
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase StateFileConnection::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QString StateFileConnection::open(SchemaCheck &check)
{
    QSqlDatabase db = database();
    if (!db.open())
        return db.lastError().text();
    // Before anything is written, the journal mode included: a newer file stays as it is.
    check = prepareSchema(db, stateFileSchema());
    if (check.kind == SchemaCheck::Kind::newer)
        return QStringLiteral("written by a newer version (%1)").arg(check.foundVersion);
    if (check.kind == SchemaCheck::Kind::damaged)
        return QStringLiteral("damaged: ") + check.error;
    if (check.kind == SchemaCheck::Kind::unavailable)
        return check.error;
    // WAL with full sync keeps a committed transaction on disk across a crash, and the busy
    // timeout waits up to 2000 ms for another connection's lock.
    for (const char *statement :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA busy_timeout=2000"}) {
        QSqlQuery query(db);
        query.exec(QString::fromLatin1(statement)); // tuning only; a refusal is no fault
    }
    return {};
}

bool StateFileConnection::run(const QString &statement, const QVariantList &values,
                              QSqlQuery *result)
{
    QSqlQuery query(database());
    if (!query.prepare(statement)) {
        m_lastError = query.lastError().text();
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return false;
    }
    // Moved out only on success, so the caller reads rows from the same executed query.
    if (result)
        *result = std::move(query);
    return true;
}

bool StateFileConnection::runEach(const QString &statement, const QList<QVariantList> &rows)
{
    QSqlQuery query(database());
    if (!query.prepare(statement)) {
        m_lastError = query.lastError().text();
        return false;
    }
    for (const QVariantList &values : rows) {
        // Values are bound by index and replace those of the previous row. Rows executed before a
        // failure stay, for the caller's transaction to undo.
        for (qsizetype i = 0; i < values.size(); ++i)
            query.bindValue(int(i), values.at(i));
        if (!query.exec()) {
            m_lastError = query.lastError().text();
            return false;
        }
    }
    return true;
}

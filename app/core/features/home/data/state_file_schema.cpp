#include "core/features/home/data/state_file_schema.h"

#include "core/platform/storage/sqlite_schema.h"

const SqliteSchema &stateFileSchema()
{
    static const SqliteSchema schema{{
        // Version 1; files written before versions were kept have exactly these tables.
        {
            QStringLiteral("CREATE TABLE IF NOT EXISTS watermark (account TEXT PRIMARY KEY, "
                           "reference TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS unsettled (seq INTEGER PRIMARY KEY "
                           "AUTOINCREMENT, id TEXT NOT NULL UNIQUE, account TEXT NOT NULL, "
                           "report TEXT NOT NULL, due_at TEXT NOT NULL, failed_tries INTEGER NOT "
                           "NULL DEFAULT 0, job_printer TEXT, job_id INTEGER)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS settled (seq INTEGER PRIMARY KEY "
                           "AUTOINCREMENT, id TEXT NOT NULL UNIQUE, printed INTEGER NOT NULL, "
                           "settled_at TEXT NOT NULL)"),
        },
    }};
    return schema;
}

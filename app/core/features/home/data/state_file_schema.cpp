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
        // Version 2: the promises belong to the company, whichever of its accounts is signed in.
        // Version 1 kept them by "<company id>/<user id>"; the accounts of one company share the
        // earliest of their watermarks, so that nothing any of them still owed is skipped.
        {
            QStringLiteral("CREATE TABLE company_watermark (company TEXT PRIMARY KEY, "
                           "reference TEXT NOT NULL)"),
            QStringLiteral("INSERT INTO company_watermark (company, reference) SELECT CASE WHEN "
                           "instr(account, '/') > 0 THEN substr(account, 1, instr(account, '/') "
                           "- 1) ELSE account END, min(reference) FROM watermark GROUP BY 1"),
            QStringLiteral("DROP TABLE watermark"),
            QStringLiteral("ALTER TABLE company_watermark RENAME TO watermark"),
            QStringLiteral("ALTER TABLE unsettled RENAME COLUMN account TO company"),
            QStringLiteral("UPDATE unsettled SET company = substr(company, 1, instr(company, '/') "
                           "- 1) WHERE instr(company, '/') > 0"),
        },
    }};
    return schema;
}

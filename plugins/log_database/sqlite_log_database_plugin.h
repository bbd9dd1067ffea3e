/*
 * Names Qt's SQLite driver, "QSQLITE", for the local log database.
 */
#pragma once

#include "core/platform/plugins/log_database_plugin.h"

class SqliteLogDatabasePlugin final : public LogDatabasePlugin
{
public:
    QString sqlDriverName() const override { return QStringLiteral("QSQLITE"); }
};

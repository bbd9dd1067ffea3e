#pragma once

#include <QString>

// The embedded database engine of the local log: says which Qt SQL driver serves it.
class LogDatabasePlugin
{
public:
    virtual ~LogDatabasePlugin() = default;
    virtual QString sqlDriverName() const = 0;
};

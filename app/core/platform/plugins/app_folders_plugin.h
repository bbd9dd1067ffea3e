#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class AppFoldersPlugin
{
public:
    virtual ~AppFoldersPlugin() = default;
    // The per-user folder where the application keeps its own data; created when missing.
    virtual QCoro::Task<QString> applicationSupportDirectory() = 0;
};

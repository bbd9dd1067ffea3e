#pragma once

#include <QCoro/QCoroTask>
#include <QString>

struct PackageInfo
{
    QString appName;
    QString version;     // three dotted numbers
    QString buildNumber; // an integer as text
};

class PackageInfoPlugin
{
public:
    virtual ~PackageInfoPlugin() = default;
    virtual QCoro::Task<PackageInfo> packageInfo() = 0;
};

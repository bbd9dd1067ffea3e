#pragma once

#include <QJsonObject>

// Native side of error reporting: what the events say of the machine they come from.
class ErrorReportingPlugin
{
public:
    virtual ~ErrorReportingPlugin() = default;
    virtual QJsonObject osContext() const = 0;
    virtual QJsonObject deviceContext() const = 0;
};

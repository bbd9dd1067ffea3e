#pragma once

#include "core/platform/plugins/error_reporting_plugin.h"

// Describes this machine for error reports from QSysInfo. The host name is sent only as a short
// hash, enough to tell the stations of a fleet apart and nothing about who uses them.
class SystemErrorReportingPlugin final : public ErrorReportingPlugin
{
public:
    SystemErrorReportingPlugin();

    QJsonObject osContext() const override { return m_os; }
    QJsonObject deviceContext() const override { return m_device; }

private:
    QJsonObject m_os;
    QJsonObject m_device;
};

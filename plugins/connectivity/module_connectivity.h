#pragma once

#include "core/platform/plugins/connectivity_plugin.h"

// The machine's connectivity as the network module reads it
// (core/platform/http/network_module.h), loaded by the first check, so that the station starts
// without Qt's network library. Without the module each call throws MissingPluginError, naming why.
class ModuleConnectivity final : public ConnectivityPlugin
{
public:
    QCoro::Task<QList<ConnectionKind>> connectionKinds() override;
    QCoro::Task<QStringList> lookup(QString hostName) override;
};

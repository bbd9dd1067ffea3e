#pragma once

#include "core/platform/plugins/connectivity_plugin.h"

#include <QNetworkInterface>

// Reads the kinds of connection from the interfaces that are up: none when only loopback is,
// a point-to-point (tun) interface counts as a VPN.
class SystemConnectivity final : public ConnectivityPlugin
{
public:
    QCoro::Task<QList<ConnectionKind>> connectionKinds() override;
    QCoro::Task<QStringList> lookup(QString hostName) override;

    static QList<ConnectionKind> kindsOf(const QList<QNetworkInterface> &interfaces);
};

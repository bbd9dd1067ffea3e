#pragma once

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>

enum class ConnectionKind { None, Wifi, Ethernet, Mobile, Vpn, Bluetooth, Other };

// Network connectivity of the machine and an asynchronous host-name resolver.
class ConnectivityPlugin
{
public:
    virtual ~ConnectivityPlugin() = default;

    virtual QCoro::Task<QList<ConnectionKind>> connectionKinds() = 0;
    // Addresses of the host; empty when it cannot be resolved.
    virtual QCoro::Task<QList<QHostAddress>> lookup(QString hostName) = 0;
};

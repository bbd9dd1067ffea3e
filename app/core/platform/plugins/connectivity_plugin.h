#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

enum class ConnectionKind { None, Wifi, Ethernet, Mobile, Vpn, Bluetooth, Other };

// Network connectivity of the machine and an asynchronous host-name resolver.
class ConnectivityPlugin
{
public:
    virtual ~ConnectivityPlugin() = default;

    virtual QCoro::Task<QList<ConnectionKind>> connectionKinds() = 0;
    // Addresses of the host as text ("192.0.2.7", "2001:db8::7"); empty when it cannot be
    // resolved.
    virtual QCoro::Task<QStringList> lookup(QString hostName) = 0;
};

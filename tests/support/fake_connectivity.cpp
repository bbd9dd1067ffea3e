#include "fake_connectivity.h"

QCoro::Task<QList<ConnectionKind>> FakeConnectivity::connectionKinds()
{
    co_return kinds;
}

QCoro::Task<QList<QHostAddress>> FakeConnectivity::lookup(QString hostName)
{
    lookups.append(hostName);
    co_return hosts.value(hostName);
}

void FakeConnectivity::resolve(const QString &hostName)
{
    hosts.insert(hostName, {QHostAddress(QHostAddress::LocalHost)});
}

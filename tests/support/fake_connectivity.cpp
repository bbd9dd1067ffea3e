/*
 * Answers connection kinds and host lookups from fields a test sets. It records each name looked
 * up, delays a lookup on the app clock when asked, and gives an empty list for an unknown host.
 */
#include "fake_connectivity.h"

#include "core/platform/clock/clock.h"

QCoro::Task<QList<ConnectionKind>> FakeConnectivity::connectionKinds()
{
    co_return QList<ConnectionKind>(kinds); // a copy: QCoro moves from a returned lvalue
}

QCoro::Task<QStringList> FakeConnectivity::lookup(QString hostName)
{
    lookups.append(hostName);
    if (answerAfter.count() > 0)
        co_await appClock().sleep(answerAfter);
    co_return hosts.value(hostName);
}

void FakeConnectivity::resolve(const QString &hostName)
{
    hosts.insert(hostName, {QStringLiteral("127.0.0.1")});
}

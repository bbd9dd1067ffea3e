/*
 * Reports which kinds of network connection the machine has and resolves host names.
 * connectionKinds hands the live interface list to kindsOf. kindsOf is static, so any list of
 * interfaces can be passed to it. lookup runs the blocking resolver on a thread-pool worker and
 * resumes the coroutine with its result.
 */
#include "system_connectivity.h"

#include <QCoro/QCoroFuture>
#include <QHostInfo>
#include <QtConcurrent/QtConcurrentRun>

QList<ConnectionKind> SystemConnectivity::kindsOf(const QList<QNetworkInterface> &interfaces)
{
    QList<ConnectionKind> kinds;
    // Keeps each kind once, in the order first seen: two running Ethernet ports give a single
    // Ethernet entry.
    const auto add = [&kinds](ConnectionKind kind) {
        if (!kinds.contains(kind))
            kinds.append(kind);
    };
    for (const auto &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // Checked before the type, so a point-to-point interface counts as Vpn whatever type it
        // reports.
        if (flags.testFlag(QNetworkInterface::IsPointToPoint)) {
            add(ConnectionKind::Vpn);
            continue;
        }
        switch (interface.type()) {
        case QNetworkInterface::Ethernet:
            add(ConnectionKind::Ethernet);
            break;
        case QNetworkInterface::Wifi:
            add(ConnectionKind::Wifi);
            break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee802154:
        case QNetworkInterface::SixLoWPAN:
            add(ConnectionKind::Mobile);
            break;
        case QNetworkInterface::Virtual:
            add(ConnectionKind::Other);
            break;
        default:
            add(ConnectionKind::Other);
            break;
        }
    }
    // The result is never empty: with only loopback, or nothing, up and running, it is exactly
    // {None}.
    if (kinds.isEmpty())
        kinds.append(ConnectionKind::None);
    return kinds;
}

QCoro::Task<QList<ConnectionKind>> SystemConnectivity::connectionKinds()
{
    co_return kindsOf(QNetworkInterface::allInterfaces());
}

QCoro::Task<QStringList> SystemConnectivity::lookup(QString hostName)
{
    // The system resolver blocks: it runs on a worker and the answer comes back here.
    auto resolution = QtConcurrent::run([hostName] { return QHostInfo::fromName(hostName); });
    const QHostInfo info = co_await resolution;
    QStringList addresses;
    // A failed lookup gives an empty list, the same as a name that has no addresses.
    if (info.error() != QHostInfo::NoError)
        co_return addresses;
    for (const QHostAddress &address : info.addresses())
        if (!address.isNull())
            addresses.append(address.toString());
    co_return addresses;
}

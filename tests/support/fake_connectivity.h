#pragma once

#include "core/platform/plugins/connectivity_plugin.h"

#include <QHash>
#include <QStringList>

#include <chrono>

// Connection kinds and host names as a test sets them.
class FakeConnectivity final : public ConnectivityPlugin
{
public:
    QCoro::Task<QList<ConnectionKind>> connectionKinds() override;
    QCoro::Task<QStringList> lookup(QString hostName) override;

    // Makes the host resolve to 127.0.0.1.
    void resolve(const QString &hostName);

    QList<ConnectionKind> kinds{ConnectionKind::Ethernet};
    QHash<QString, QStringList> hosts;
    QStringList lookups;
    // How long a lookup takes on the app clock, as a slow resolver would.
    std::chrono::milliseconds answerAfter{0};
};

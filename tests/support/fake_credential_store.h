#pragma once

#include "core/platform/plugins/credential_store_plugin.h"

#include <QMap>
#include <QStringList>

// An in-memory protected credential store whose operations can be made to fail, for the rules
// and faults a real keyring does not produce on demand.
class FakeCredentialStore final : public CredentialStorePlugin
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;

    QMap<QString, QString> items;
    QStringList operations; // "read key", "write key", "remove key" (never a secret)
    bool failReads = false;
    bool failWrites = false;
    bool failRemovals = false;
};

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The operating system's protected credential store: one secret item per key. Failures
// (no keyring, locked, denied, time limit) throw std::exception with a readable text.
class CredentialStorePlugin
{
public:
    virtual ~CredentialStorePlugin() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString secret) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

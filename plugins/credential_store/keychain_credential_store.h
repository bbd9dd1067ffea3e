#pragma once

#include "core/platform/plugins/credential_store_plugin.h"

#include <chrono>
#include <stdexcept>

class CredentialStoreError final : public std::runtime_error
{
public:
    explicit CredentialStoreError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
};

// The protected credential store through QtKeychain: one generic password item per key under the
// service name. Plain-file fallback is off. Each operation has a time limit on the app's clock,
// because a keyring that never answers (a prompt nobody sees, a stuck bus) must not hang the
// station; the keychain runs its jobs one after another, in the order they were started.
class KeychainCredentialStore final : public CredentialStorePlugin
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{5000};

    explicit KeychainCredentialStore(QString serviceName = QStringLiteral("TARV Printer"),
                                     std::chrono::milliseconds timeLimit = defaultTimeLimit);

    // Missing entry: std::nullopt. Any other failure throws CredentialStoreError.
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    // A missing entry is not an error.
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_serviceName;
    std::chrono::milliseconds m_timeLimit;
};

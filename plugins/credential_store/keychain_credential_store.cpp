#include "keychain_credential_store.h"

#include "keychain_job_wait.h"

#include <qt6keychain/keychain.h>

namespace {

QString secondsText(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0);
}

// Runs the job to its end; when the time limit comes first the job is abandoned and this fails.
// Temporaries with destructors stay out of co_await expressions: g++ 12 may destroy them twice.
QCoro::Task<KeychainJobHandle> finish(KeychainJobHandle job, std::chrono::milliseconds limit)
{
    KeychainJobWait wait(*job, limit);
    if (!co_await wait) {
        abandonKeychainJob(std::move(job));
        throw CredentialStoreError(
            QStringLiteral("credential store did not answer within %1 s").arg(secondsText(limit)));
    }
    co_return job;
}

// The entry's key is named, never its secret.
void throwIfFailed(const QKeychain::Job &job, const char *action)
{
    if (job.error() != QKeychain::NoError)
        throw CredentialStoreError(QStringLiteral("The credential store could not %1 \"%2\": %3")
                                       .arg(QLatin1String(action), job.key(), job.errorString()));
}

template <class JobType> KeychainJobHandle newJob(const QString &service, const QString &key)
{
    KeychainJobHandle job(new JobType(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString serviceName,
                                                 std::chrono::milliseconds timeLimit)
    : m_serviceName(std::move(serviceName)), m_timeLimit(timeLimit)
{}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    auto run = finish(newJob<QKeychain::ReadPasswordJob>(m_serviceName, key), m_timeLimit);
    const KeychainJobHandle job = co_await run;
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    throwIfFailed(*job, "read");
    co_return static_cast<const QKeychain::ReadPasswordJob &>(*job).textData();
}

QCoro::Task<void> KeychainCredentialStore::write(QString key, QString secret)
{
    auto job = newJob<QKeychain::WritePasswordJob>(m_serviceName, key);
    static_cast<QKeychain::WritePasswordJob &>(*job).setTextData(secret);
    auto run = finish(std::move(job), m_timeLimit);
    const KeychainJobHandle finished = co_await run;
    throwIfFailed(*finished, "write");
}

QCoro::Task<void> KeychainCredentialStore::remove(QString key)
{
    auto run = finish(newJob<QKeychain::DeletePasswordJob>(m_serviceName, key), m_timeLimit);
    const KeychainJobHandle job = co_await run;
    if (job->error() != QKeychain::EntryNotFound)
        throwIfFailed(*job, "remove");
}

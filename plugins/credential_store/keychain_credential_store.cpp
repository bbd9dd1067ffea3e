/*
 * Implements read, write and remove on the keychain through a separately loaded module. Each
 * operation creates a job, waits for it under a time limit, and turns its outcome into a value or
 * a CredentialStoreError. run() holds the common path: keychainJobs() supplies the module's job
 * functions, finish() starts the job and awaits it, and the outcome is read from the finished job.
 * A job that times out is abandoned rather than deleted.
 */
#include "keychain_credential_store.h"

#include "keychain_job_wait.h"
#include "keychain_jobs.h"

#include "core/platform/plugins/station_module.h"

#include <QDebug>

namespace {

// 1500 ms reads "1.5" and 5000 ms reads "5".
QString secondsText(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0);
}

// The module that links the keychain, loaded by the first operation of any store. Without it each
// operation fails as a keychain that cannot be reached does; the log says why, once.
const KeychainJobs &keychainJobs()
{
    // The static is set once per process, and a failed load is kept as well, so the warning is
    // logged once and every later call throws without trying to load again.
    static const StationModuleEntry entry = [] {
        StationModuleEntry loaded = loadStationModule("tarv_keychain", keychainJobsEntryName);
        if (!loaded.address)
            qWarning().noquote() << "The credential store's module cannot be loaded:"
                                 << loaded.failure;
        return loaded;
    }();
    if (!entry.address)
        throw CredentialStoreError(
            QStringLiteral("The credential store could not be reached: its module cannot be "
                           "loaded (%1)")
                .arg(entry.failure));
    // The entry's address is called as the module's entry function, which returns its job
    // functions.
    return *reinterpret_cast<KeychainJobsEntry>(entry.address)();
}

// Runs the job to its end; when the time limit comes first the job is abandoned and this fails.
QCoro::Task<KeychainJobHandle> finish(const KeychainJobs &jobs, KeychainJobHandle job,
                                      std::chrono::milliseconds limit)
{
    KeychainJobWait wait(jobs, *job, limit);
    // False means the limit passed first; the handle goes to abandonKeychainJob so that the job is
    // not deleted while its callbacks may still reach it.
    if (!co_await wait) {
        abandonKeychainJob(jobs, std::move(job));
        throw CredentialStoreError(
            QStringLiteral("credential store did not answer within %1 s").arg(secondsText(limit)));
    }
    co_return job;
}

// The entry's key is named, never its secret.
void throwIfFailed(const KeychainOutcome &outcome, const QString &key, const char *action)
{
    if (outcome.status != KeychainOutcome::Status::Done)
        throw CredentialStoreError(QStringLiteral("The credential store could not %1 \"%2\": %3")
                                       .arg(QLatin1String(action), key, outcome.errorText));
}

QCoro::Task<KeychainOutcome> run(KeychainOperation operation, QString service, QString key,
                                 QString secret, std::chrono::milliseconds limit)
{
    const KeychainJobs &jobs = keychainJobs();
    KeychainJobHandle job(jobs.create(operation, service, key, secret));
    // The handle is moved into finish and comes back from it, so the job is only released for
    // deletion when finished goes out of scope, after its outcome has been read.
    auto running = finish(jobs, std::move(job), limit);
    const KeychainJobHandle finished = co_await running;
    co_return jobs.outcome(finished.get());
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString serviceName,
                                                 std::chrono::milliseconds timeLimit)
    : m_serviceName(std::move(serviceName)), m_timeLimit(timeLimit)
{}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    auto running = run(KeychainOperation::Read, m_serviceName, key, QString(), m_timeLimit);
    const KeychainOutcome outcome = co_await running;
    // A missing entry is the one status other than Done that becomes a value instead of an error.
    if (outcome.status == KeychainOutcome::Status::EntryNotFound)
        co_return std::nullopt;
    throwIfFailed(outcome, key, "read");
    co_return outcome.secret;
}

QCoro::Task<void> KeychainCredentialStore::write(QString key, QString secret)
{
    auto running = run(KeychainOperation::Write, m_serviceName, key, secret, m_timeLimit);
    const KeychainOutcome outcome = co_await running;
    throwIfFailed(outcome, key, "write");
}

QCoro::Task<void> KeychainCredentialStore::remove(QString key)
{
    auto running = run(KeychainOperation::Remove, m_serviceName, key, QString(), m_timeLimit);
    const KeychainOutcome outcome = co_await running;
    // Removing an absent entry counts as done.
    if (outcome.status != KeychainOutcome::Status::EntryNotFound)
        throwIfFailed(outcome, key, "remove");
}

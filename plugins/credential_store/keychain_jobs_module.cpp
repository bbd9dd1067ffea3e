// The module that links QtKeychain (and, through it, the Secret Service's client or the macOS
// Keychain): the keychain's jobs behind the interface of keychain_jobs.h.

#include "keychain_jobs.h"

#include <qt6keychain/keychain.h>

namespace {

// Assumes the object came from create() below, which only hands out QKeychain::Job instances; the
// cast does no checking of its own.
QKeychain::Job &asJob(QObject *job)
{
    return *static_cast<QKeychain::Job *>(job);
}

class ModuleKeychainJobs final : public KeychainJobs
{
public:
    QObject *create(KeychainOperation operation, const QString &service, const QString &key,
                    const QString &secret) const override
    {
        QKeychain::Job *job = nullptr;
        switch (operation) {
        case KeychainOperation::Read:
            job = new QKeychain::ReadPasswordJob(service);
            break;
        case KeychainOperation::Write: {
            auto *write = new QKeychain::WritePasswordJob(service);
            write->setTextData(secret);
            job = write;
            break;
        }
        case KeychainOperation::Remove:
            job = new QKeychain::DeletePasswordJob(service);
            break;
        }
        // Auto-delete off: the caller still reads outcome() after finished, so the job must
        // outlive its own signal; abandon() turns it back on.
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(key);
        return job;
    }

    void start(QObject *job) const override { asJob(job).start(); }

    QMetaObject::Connection whenFinished(QObject *job, QObject *context,
                                         std::function<void()> then) const override
    {
        // The queued connection keeps `then` out of the finished emission itself, even when job
        // and context live on the same thread; with a direct call it would run inside the signal.
        return QObject::connect(
            &asJob(job), &QKeychain::Job::finished, context, [then = std::move(then)] { then(); },
            Qt::QueuedConnection);
    }

    KeychainOutcome outcome(const QObject *job) const override
    {
        const auto &finished = *static_cast<const QKeychain::Job *>(job);
        KeychainOutcome outcome;
        // Filled for every error, EntryNotFound included, so a caller can log the keychain's words
        // for any status but Done.
        if (finished.error() != QKeychain::NoError)
            outcome.errorText = finished.errorString();
        switch (finished.error()) {
        case QKeychain::NoError:
            outcome.status = KeychainOutcome::Status::Done;
            // Only a read job carries text; a successful write or remove leaves `secret` empty.
            if (auto *read = qobject_cast<const QKeychain::ReadPasswordJob *>(&finished))
                outcome.secret = read->textData();
            break;
        case QKeychain::EntryNotFound:
            outcome.status = KeychainOutcome::Status::EntryNotFound;
            break;
        // Every other QKeychain error counts as Failed.
        default:
            outcome.status = KeychainOutcome::Status::Failed;
            break;
        }
        return outcome;
    }

    // From here the job owns itself, and the caller must not use the pointer again.
    void abandon(QObject *job) const override { asJob(job).setAutoDelete(true); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) const KeychainJobs *tarvKeychainJobs()
{
    // A function-local static is built once, on the first call, even when several threads make
    // that call at once. It then lives until the process ends, as the entry point promises.
    static const ModuleKeychainJobs jobs;
    return &jobs;
}

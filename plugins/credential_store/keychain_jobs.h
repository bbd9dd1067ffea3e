#pragma once

// The keychain's jobs as the module that links QtKeychain hands them out
// (keychain_jobs_module.cpp). The credential store loads the module by its first operation, so
// that QtKeychain stays out of the station's start-up; it sees a job as a QObject and asks the
// module about it.

#include <QObject>
#include <QString>

#include <functional>

enum class KeychainOperation
{
    Read,
    Write,
    Remove
};

struct KeychainOutcome
{
    enum class Status
    {
        Done,
        EntryNotFound,
        Failed
    };
    Status status = Status::Failed;
    QString secret;    // what a read found
    QString errorText; // the keychain's words when it was not Done
};

class KeychainJobs
{
public:
    virtual ~KeychainJobs() = default;

    // A job for `key` under `service` (and `secret`, for a write) with the plain-file fallback
    // off; not started yet, and it does not delete itself.
    virtual QObject *create(KeychainOperation operation, const QString &service, const QString &key,
                            const QString &secret) const = 0;
    virtual void start(QObject *job) const = 0;
    // Calls `then` from the event loop of `context`'s thread once the job has finished, never
    // inside the job's signal; the connection ends with `context`.
    virtual QMetaObject::Connection whenFinished(QObject *job, QObject *context,
                                                 std::function<void()> then) const = 0;
    virtual KeychainOutcome outcome(const QObject *job) const = 0;
    // Given up on: the job deletes itself when it finishes, if it ever does.
    virtual void abandon(QObject *job) const = 0;
};

// The module's entry point, `extern "C"`: its one set of jobs, valid until the process ends.
using KeychainJobsEntry = const KeychainJobs *(*)();
inline constexpr char keychainJobsEntryName[] = "tarvKeychainJobs";

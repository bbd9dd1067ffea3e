#pragma once

#include <chrono>
#include <coroutine>
#include <memory>

class KeychainJobs;
class QObject;

// Deletes a keychain job once control is back in the event loop: it may be inside its own signal.
struct KeychainJobDeleter
{
    void operator()(QObject *job) const;
};
using KeychainJobHandle = std::unique_ptr<QObject, KeychainJobDeleter>;

// `KeychainJobWait wait(jobs, job, limit); co_await wait;` starts the job and resumes with true
// when it finished (jobs.outcome() tells how) or with false when `limit` passed first on the app's
// clock. Copies share one wait, should the coroutine machinery copy the awaitable.
class KeychainJobWait final
{
public:
    KeychainJobWait(const KeychainJobs &jobs, QObject &job, std::chrono::milliseconds limit);

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    bool await_resume() const noexcept;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Gives up on a job that did not finish in time. The keychain's callbacks still point at it, so
// it is not deleted now: it deletes itself when it finishes, if it ever does.
void abandonKeychainJob(const KeychainJobs &jobs, KeychainJobHandle job);

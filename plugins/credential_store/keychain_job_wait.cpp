/*
 * Implements the awaitable that starts a keychain job and resumes its coroutine once, either when
 * the job finishes or when the app-clock timer runs out. Its state lives behind a shared pointer,
 * and the lambdas capture a raw pointer to it, so every copy of the awaitable sees one state.
 */
#include "keychain_job_wait.h"

#include "keychain_jobs.h"

#include "core/platform/clock/clock.h"

struct KeychainJobWait::State
{
    State(const KeychainJobs &jobs, QObject &job, std::chrono::milliseconds limit)
        : jobs(jobs), job(job), limit(limit)
    {}
    void settle(bool jobFinished);

    const KeychainJobs &jobs;
    QObject &job;
    std::chrono::milliseconds limit;
    std::unique_ptr<ClockTimer> timer;
    QObject receiver; // context of both connections: they end with the wait
    QMetaObject::Connection finishedConnection;
    QMetaObject::Connection timeoutConnection;
    std::coroutine_handle<> waiter;
    bool settled = false;
    bool finished = false;
};

void KeychainJobDeleter::operator()(QObject *job) const
{
    job->deleteLater();
}

KeychainJobWait::KeychainJobWait(const KeychainJobs &jobs, QObject &job,
                                 std::chrono::milliseconds limit)
    : m_state(std::make_shared<State>(jobs, job, limit))
{}

void KeychainJobWait::await_suspend(std::coroutine_handle<> waiter)
{
    State *state = m_state.get();
    state->waiter = waiter;
    state->timer = appClock().createTimer();
    state->timer->setSingleShot(true);
    // Queued, both: the waiter resumes from the event loop, never inside the job's or timer's
    // signal.
    state->finishedConnection =
        state->jobs.whenFinished(&state->job, &state->receiver, [state] { state->settle(true); });
    state->timeoutConnection = QObject::connect(
        state->timer.get(), &ClockTimer::timeout, &state->receiver,
        [state] { state->settle(false); }, Qt::QueuedConnection);
    state->timer->start(state->limit);
    state->jobs.start(&state->job);
}

bool KeychainJobWait::await_resume() const noexcept
{
    return m_state->finished;
}

void KeychainJobWait::State::settle(bool jobFinished)
{
    // Whichever of finish or timeout arrives first wins; the other is disconnected, and one
    // already queued is ignored through this flag.
    if (settled)
        return;
    settled = true;
    finished = jobFinished;
    QObject::disconnect(finishedConnection);
    QObject::disconnect(timeoutConnection);
    timer->stop();
    // Resuming is the last step because the coroutine may end the wait, and with it this state,
    // before resume returns.
    waiter.resume();
}

void abandonKeychainJob(const KeychainJobs &jobs, KeychainJobHandle job)
{
    // The handle lets go without deleting, so its deleter never runs for this job.
    jobs.abandon(job.release());
}

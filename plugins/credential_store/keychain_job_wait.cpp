#include "keychain_job_wait.h"

#include "platform/clock/clock.h"

#include <qt6keychain/keychain.h>

struct KeychainJobWait::State
{
    State(QKeychain::Job &job, std::chrono::milliseconds limit) : job(job), limit(limit) {}
    void settle(bool jobFinished);

    QKeychain::Job &job;
    std::chrono::milliseconds limit;
    std::unique_ptr<ClockTimer> timer;
    QObject receiver; // context of both connections: they end with the wait
    QMetaObject::Connection finishedConnection;
    QMetaObject::Connection timeoutConnection;
    std::coroutine_handle<> waiter;
    bool settled = false;
    bool finished = false;
};

void KeychainJobDeleter::operator()(QKeychain::Job *job) const
{
    job->deleteLater();
}

KeychainJobWait::KeychainJobWait(QKeychain::Job &job, std::chrono::milliseconds limit)
    : m_state(std::make_shared<State>(job, limit))
{}

void KeychainJobWait::await_suspend(std::coroutine_handle<> waiter)
{
    State *state = m_state.get();
    state->waiter = waiter;
    state->timer = appClock().createTimer();
    state->timer->setSingleShot(true);
    // Queued: the waiter resumes from the event loop, never inside the job's or timer's signal.
    state->finishedConnection = QObject::connect(
        &state->job, &QKeychain::Job::finished, &state->receiver, [state] { state->settle(true); },
        Qt::QueuedConnection);
    state->timeoutConnection = QObject::connect(
        state->timer.get(), &ClockTimer::timeout, &state->receiver,
        [state] { state->settle(false); }, Qt::QueuedConnection);
    state->timer->start(state->limit);
    state->job.start();
}

bool KeychainJobWait::await_resume() const noexcept
{
    return m_state->finished;
}

void KeychainJobWait::State::settle(bool jobFinished)
{
    if (settled)
        return;
    settled = true;
    finished = jobFinished;
    QObject::disconnect(finishedConnection);
    QObject::disconnect(timeoutConnection);
    timer->stop();
    waiter.resume();
}

void abandonKeychainJob(KeychainJobHandle job)
{
    job->setAutoDelete(true);
    job.release();
}

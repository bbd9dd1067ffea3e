#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <type_traits>

// The one worker thread that writes the station's stores to disk (the state file's transactions,
// the preference file's saves), in the order the jobs are handed to it, so that the UI thread
// never waits on a sync. Every store alive at once shares it; it ends when the last lets it go,
// after the jobs already handed to it. Whatever a store touches only from its jobs needs no lock:
// the jobs run one at a time, on the same thread.
class DiskWriter final
{
public:
    // The process's writer, started when the first store asks for it.
    static std::shared_ptr<DiskWriter> shared();

    DiskWriter();
    ~DiskWriter();
    DiskWriter(const DiskWriter &) = delete;
    DiskWriter &operator=(const DiskWriter &) = delete;

    // Runs `job` on the writer thread after every job handed over before it.
    void post(std::function<void()> job);
    // The same, with a future of its end: its value, or what it threw.
    template <class T> QFuture<T> run(std::function<T()> job);

private:
    QThreadPool m_thread;
};

template <class T> QFuture<T> DiskWriter::run(std::function<T()> job)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    post([promise, job = std::move(job)] {
        try {
            if constexpr (std::is_void_v<T>)
                job();
            else
                promise->addResult(job());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// HomePageService as the door to the print engine of the sign-in.
#include "core/features/home/application/homepage_service.h"

std::shared_ptr<PrintEngine> HomePageService::engine()
{
    if (!m_engine)
        m_engine = std::make_shared<PrintEngine>(Ref(ref().container()));
    return m_engine;
}

// Each door holds the engine until its coroutine ends: the engine's own coroutines do not hold
// themselves, and a logout may drop it from this service meanwhile.

QCoro::Task<void> HomePageService::poll()
{
    const auto polling = engine();
    auto fetchingAndPrinting = polling->poll();
    co_await fetchingAndPrinting;
}

QCoro::Task<void> HomePageService::printReport(Report report)
{
    // Eager to its first wait: a print the engine takes is counted under way before this returns.
    const auto printing = engine();
    auto printed = printing->printByOperator(std::move(report));
    co_await printed;
}

QCoro::Task<void> HomePageService::resumeRun()
{
    // Polling starts with saved settings: the company's promise starts here, if not before.
    const auto beginning = engine();
    co_await beginning->startPromise();
}

QCoro::Task<void> HomePageService::endRun(bool forgetPending)
{
    // The next sign-in gets an engine of its own; this one ends with its work under way.
    auto ending = std::exchange(m_engine, nullptr);
    if (!ending)
        ending = std::make_shared<PrintEngine>(Ref(ref().container()));
    auto endingTask = ending->end(forgetPending);
    co_await endingTask;
}

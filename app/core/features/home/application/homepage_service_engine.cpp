// HomePageService as the door to the print engine of the sign-in.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/engine/print_activity.h"
#include "core/platform/clock/clock.h"

std::shared_ptr<PrintEngine> HomePageService::engine()
{
    if (!m_engine)
        m_engine = std::make_shared<PrintEngine>(Ref(ref().container()));
    return m_engine;
}

// Each door holds the engine until its coroutine ends: the engine's own coroutines do not hold
// themselves, and a logout may drop it from this service meanwhile.

QCoro::Task<QList<Report>> HomePageService::fetchReports()
{
    const auto fetching = engine();
    auto fetched = fetching->fetch();
    co_return co_await fetched;
}

QCoro::Task<void> HomePageService::printReports(QList<Report> reports)
{
    const auto printing = engine();
    auto printed = printing->printBatch(std::move(reports));
    co_await printed;
}

QCoro::Task<void> HomePageService::poll()
{
    const auto polling = engine();
    auto fetching = polling->fetch();
    const QList<Report> admitted = co_await fetching;
    auto printing = polling->printBatch(admitted);
    co_await printing;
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
    const auto beginning = engine();
    co_await beginning->begin();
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

QCoro::Task<std::optional<PdfAnswer>> HomePageService::getPdf(QString url, QString top,
                                                              QString bottom, QString right,
                                                              QString left, QString scale,
                                                              QString type)
{
    return downloadPdf(Ref(ref().container()), url, {top, bottom, left, right, scale, type});
}

QCoro::Task<bool> HomePageService::printPdf(std::optional<PdfAnswer> answer)
{
    auto handingOver = handOverPdf(Ref(ref().container()), std::move(answer));
    co_return (co_await handingOver).printed;
}

QCoro::Task<void> HomePageService::_handlePrintCase()
{
    auto activity = ref().read(printActivityProvider);
    co_await appClock().sleep(finishingPause);
    activity->countAnimation(-1);
}

void HomePageService::_toggleAnimation(bool on)
{
    ref().read(printActivityProvider)->countAnimation(on ? +1 : -1);
}

void HomePageService::_updateReportBool(const Report &report, bool printed)
{
    markReportInList(Ref(ref().container()), report, printed);
}

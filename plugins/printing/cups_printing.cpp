/*
 * Runs each printing operation as a blocking cups_client call on this object's own thread pool,
 * which is capped at four threads, and awaits the result as a coroutine. onWorker catches any
 * exception on the worker and turns it into an error text in a WorkerOutcome. On the awaiting side
 * it rethrows that text as a PrintSystemError. The public methods only build the call and shape
 * its result, for example by pairing a returned job id with the printer URL.
 */
#include "cups_printing.h"

#include "cups_client.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace {

constexpr int maxWorkers = 4;

// What a worker hands back: exceptions do not cross QFuture unless they are QExceptions.
template <class T> struct WorkerOutcome
{
    // Empty when the work threw, and error then holds the reason.
    std::optional<T> value;
    QString error;
};

} // namespace

CupsPrinting::CupsPrinting()
{
    m_workers.setMaxThreadCount(maxWorkers);
}

template <class Work>
auto CupsPrinting::onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    // Every exception is caught inside the worker, so the future always completes with a
    // WorkerOutcome.
    auto guarded = [work = std::move(work)]() -> WorkerOutcome<Result> {
        try {
            return {work(), {}};
        } catch (const std::exception &error) {
            return {std::nullopt, QString::fromUtf8(error.what())};
        } catch (...) {
            return {std::nullopt, QStringLiteral("The print system failed for an unknown reason")};
        }
    };
    QFuture<WorkerOutcome<Result>> future = QtConcurrent::run(&m_workers, std::move(guarded));
    WorkerOutcome<Result> outcome = co_await future;
    // An empty value means the worker caught an exception, and its text is rethrown here in the
    // awaiting coroutine.
    if (!outcome.value)
        throw PrintSystemError(outcome.error);
    co_return std::move(*outcome.value);
}

QCoro::Task<QList<PrinterInfo>> CupsPrinting::listPrinters()
{
    auto work = onWorker([] { return cups_client::listPrinters(); });
    co_return co_await work;
}

QCoro::Task<PrintJob> CupsPrinting::submit(PrintJobRequest request)
{
    // The request is captured by value, so the worker uses its own copy while the coroutine keeps
    // request to build the PrintJob.
    auto work = onWorker([request] { return cups_client::submit(request); });
    const int id = co_await work;
    co_return PrintJob{request.printerUrl, id};
}

QCoro::Task<PrintJobStatus> CupsPrinting::status(PrintJob job)
{
    auto work = onWorker([job] { return cups_client::status(job); });
    co_return co_await work;
}

QCoro::Task<void> CupsPrinting::cancel(PrintJob job)
{
    // cancel has no result, so the lambda returns true to give onWorker a non-void value to keep
    // in std::optional.
    auto work = onWorker([job] {
        cups_client::cancel(job);
        return true;
    });
    co_await work;
}

QCoro::Task<PrinterStatus> CupsPrinting::printerStatus(QString printerUrl)
{
    auto work = onWorker([printerUrl] { return cups_client::printerStatus(printerUrl); });
    co_return co_await work;
}

QCoro::Task<std::optional<PrintJob>> CupsPrinting::findJob(QString printerUrl, QString documentName)
{
    auto work = onWorker(
        [printerUrl, documentName] { return cups_client::findJob(printerUrl, documentName); });
    const int id = co_await work;
    // Only ids above zero become a job, so id 12 gives PrintJob{printerUrl, 12} while 0 or below
    // gives nullopt.
    co_return id > 0 ? std::optional<PrintJob>(PrintJob{printerUrl, id}) : std::nullopt;
}

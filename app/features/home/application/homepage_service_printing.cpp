// How HomePageService takes a report from the server to paper and records the outcome.
#include "features/home/application/direct_print.h"
#include "features/home/application/homepage_service.h"
#include "features/home/application/operator_input.h"
#include "features/home/application/pdf_address.h"
#include "features/home/application/print_verdict.h"
#include "features/home/application/printer_monitor.h"
#include "features/home/data/print_system_repository.h"
#include "features/home/domain/home_cells.h"
#include "platform/async/settled.h"
#include "platform/async/unawaited.h"
#include "platform/cells/async_value.h"
#include "platform/clock/clock.h"
#include "platform/config/dot_env.h"
#include "platform/logging/logger.h"

#include <QDebug>
#include <QScopeGuard>

namespace {

QString idText(const Report &report)
{
    return report.id().value_or(QStringLiteral("(no id)"));
}

QString statusText(const std::optional<PdfAnswer> &answer)
{
    return answer ? QString::number(answer->status) : QStringLiteral("null");
}

// Printing is on unless DO_PRINTING says "false"; unknown without the key.
std::optional<bool> printingSwitch()
{
    const auto value = DotEnv::instance().get(QStringLiteral("DO_PRINTING"));
    if (!value)
        return std::nullopt;
    return value->toLower() != QStringLiteral("false");
}

bool printingSwitchedOn()
{
    const std::optional<bool> on = printingSwitch();
    if (!on)
        throw std::runtime_error("DO_PRINTING is not configured");
    return *on;
}

} // namespace

// Overlapping prints (ticks, manual prints) share the flag: it is true while any is under way.
class HomePageService::PrintUnderWay final
{
public:
    explicit PrintUnderWay(HomePageService &service) : m_service(&service)
    {
        m_service->countPrinting(+1);
    }
    ~PrintUnderWay() { end(); }
    PrintUnderWay(const PrintUnderWay &) = delete;
    PrintUnderWay &operator=(const PrintUnderWay &) = delete;

    void end()
    {
        if (auto *service = std::exchange(m_service, nullptr))
            service->countPrinting(-1);
    }

private:
    HomePageService *m_service;
};

void HomePageService::countPrinting(int change)
{
    m_printsUnderWay = std::max(0, m_printsUnderWay + change);
    ref().set(isPrintingBoolProvider, m_printsUnderWay > 0);
}

void HomePageService::_toggleAnimation(bool on)
{
    m_animationsUnderWay = std::max(0, m_animationsUnderWay + (on ? 1 : -1));
    ref().set(showAnimationProvider, m_animationsUnderWay > 0);
}

QCoro::Task<PrintSettings> HomePageService::readPrintSettings()
{
    auto self = shared_from_this();
    PrintSettings settings{ref().read(topMarginControllerProvider)->text(),
                           ref().read(bottomMarginControllerProvider)->text(),
                           ref().read(leftMarginControllerProvider)->text(),
                           ref().read(rightMarginControllerProvider)->text(),
                           defaultScalePercent,
                           ref().read(savedReportTypeIndexProvider)};
    const QString live = ref().read(scaleControllerProvider)->text();
    QString saved;
    if (!parseDecimal(live)) {
        auto reading = ref().read(homePageRepositoryProvider)->getSavedPrintingParameters();
        const Settled<PrintingParameters> stored = co_await settled(std::move(reading));
        if (stored)
            saved = stored->scale;
        else
            logger().error(QStringLiteral("Reading the saved scale failed: ") +
                           exceptionText(stored.failure()));
    }
    const ChosenNumber scale =
        chooseNumber(QStringLiteral("Scale"), live, saved, defaultScalePercent);
    if (scale.fallbackNote)
        logger().error(*scale.fallbackNote);
    settings.scalePercent = scale.value;
    co_return settings;
}

QCoro::Task<std::optional<PdfAnswer>> HomePageService::downloadFor(const Report &report,
                                                                   const PrintSettings &settings)
{
    return getPdf(report.url().value_or(QString()), settings.top, settings.bottom, settings.right,
                  settings.left, scaleQueryText(settings.scalePercent),
                  reportTypeText(settings.reportTypeIndex));
}

QCoro::Task<void> HomePageService::printReports(QList<Report> reports)
{
    auto self = shared_from_this();
    QList<UnsettledReport> entries;
    entries.reserve(reports.size());
    for (const Report &report : std::as_const(reports))
        entries.append({report, appClock().now(), 0, std::nullopt, std::nullopt});
    co_await printTakenOn(std::move(entries), m_run);
}

// Marks one report as being printed while it lives, so that no second print of it starts.
class HomePageService::PrintOfReport final
{
public:
    PrintOfReport(HomePageService &service, const Report &report)
        : m_service(&service), m_id(report.id().value_or(QString()))
    {
        m_started = !m_service->m_printingIds.contains(m_id);
        if (m_started)
            m_service->markPrinting(m_id, true);
    }
    ~PrintOfReport()
    {
        if (m_started)
            m_service->markPrinting(m_id, false);
    }
    PrintOfReport(const PrintOfReport &) = delete;
    PrintOfReport &operator=(const PrintOfReport &) = delete;

    bool started() const { return m_started; }
    // The follow-up of its job takes the mark over and clears it when the job's end is known.
    void handOver() { m_started = false; }

private:
    HomePageService *m_service;
    QString m_id;
    bool m_started = false;
};

void HomePageService::markPrinting(const QString &id, bool printing)
{
    if (printing)
        m_printingIds.insert(id);
    else
        m_printingIds.remove(id);
    ref().set(printingReportIdsProvider, m_printingIds);
}

QCoro::Task<void> HomePageService::printTakenOn(QList<UnsettledReport> entries, quint64 run)
{
    auto self = shared_from_this();
    const PrintSettings settings = co_await readPrintSettings();
    auto ledger = ref().read(printLedgerProvider);
    for (qsizetype index = 0; index < entries.size(); ++index) {
        if (run != m_run)
            co_return; // signed out: this run prints nothing more
        // A copy: what it says of a hand-over to the printer changes as the attempt goes on, and
        // a retry starts from what it says at the end.
        UnsettledReport entry = entries.at(index);
        const Report report = entry.report;
        // A try shows as pending until it is over: here, or at the end of its job's follow-up.
        bool followed = false;
        const auto tryOver = qScopeGuard([&] {
            if (!followed)
                endTry(idText(report));
        });
        // Nothing goes into a printer that cannot print: this report and the rest wait in order.
        // With printing switched off no job is sent, and no printer holds a report back.
        QStringList waiting;
        for (qsizetype next = index; next < entries.size(); ++next)
            waiting.append(entries.at(next).report.id().value_or(QString()));
        bool turn = true;
        if (printingSwitch().value_or(true))
            turn = co_await waitForPrinter(waiting, run);
        const HoldTurn holdTurn(*this, idText(report));
        if (!turn) {
            if (run != m_run)
                co_return;
            _updateReportBool(report, false);
            conclude(entry, PdfPrintResult{}, run);
            continue;
        }
        // Nothing is handed over on a promise the state file has not taken: a stop would lose
        // the report or print it twice.
        if (!co_await ledger->allWritten([this, run] { return run == m_run; }))
            co_return;
        PrintOfReport print(*this, report);
        if (!print.started()) {
            logger().info(QStringLiteral("Report ") + idText(report) +
                          QStringLiteral(" is being printed already: no second print"));
            continue;
        }
        // The operator printed it since it was taken on: that was its print.
        if (report.id() && ledger->isSettled(*report.id())) {
            logger().info(QStringLiteral("Report %1 was printed from its print button meanwhile: "
                                         "no second print")
                              .arg(idText(report)));
            continue;
        }
        // Settled the moment the verdict is known, before the pause that follows a print; the
        // mark shows it once the print is over, as the operator's controls come back.
        bool concluded = false;
        std::optional<PrintJob> submittedJob;
        std::function<void(const PdfPrintResult &)> onVerdict = [&](const PdfPrintResult &result) {
            concluded = true;
            if ((result.stillUnderWay || result.queued) && submittedJob) {
                // Its print goes on until the job ends: the print button rests meanwhile.
                followed = true;
                print.handOver();
                unawaited(followToItsEnd(entry, *submittedJob, run),
                          "following a print job past the limit");
            } else {
                conclude(entry, result, run);
            }
        };
        std::function<void(const PrintJob &)> onSubmitted =
            [ledger, id = report.id(), &submittedJob, &entry](const PrintJob &job) {
                submittedJob = job;
                entry.submittingTo.reset();
                if (id)
                    ledger->recordJob(*id, job);
            };
        std::exception_ptr error;
        {
            PrintUnderWay underWay(*this);
            try {
                std::optional<PrintJob> earlierJob = entry.job;
                if (!earlierJob && entry.submittingTo)
                    earlierJob = co_await jobTakenBeforeTheStop(report, *entry.submittingTo);
                // The print system has answered for the earlier hand-over. Had it failed to,
                // the retry would ask again, since it may hold a job of the report.
                entry.submittingTo.reset();
                if (earlierJob) {
                    const PdfPrintResult earlier =
                        co_await jobOfEarlierRunCameOut(report, *earlierJob);
                    if (earlier.printed) {
                        // One still printing at the limit is followed as this run's own would be.
                        submittedJob = earlierJob;
                        onVerdict(earlier);
                        _updateReportBool(report, true);
                        continue;
                    }
                }
                logger().info(QStringLiteral("Printing report ") + idText(report));
                const auto answer = co_await downloadFor(report, settings);
                if (!answer || answer->status != 200)
                    throw RequestFailedError(QStringLiteral("Request FAILED status code -> ") +
                                             statusText(answer));
                // Written before the hand-over: a stop before the answer leaves a trace.
                const QString printerUrl = ref().read(selectedPrinterUrlProvider);
                if (const auto id = report.id())
                    ledger->recordSubmitting(*id, printerUrl);
                if (!co_await ledger->allWritten([this, run] { return run == m_run; }))
                    co_return;
                entry.submittingTo = printerUrl;
                // A named task: g++ 12 may destroy a by-value argument made inside co_await
                // twice, and the answer's file is counted by its holders.
                auto printing =
                    printPdfJudged(answer, onSubmitted, onVerdict, documentNameOf(report));
                const PdfPrintResult result = co_await printing;
                if (!result.queued)
                    _updateReportBool(report, result.printed);
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (error) {
            _updateReportBool(report, false);
            const QString text = exceptionText(error);
            logger().error(QStringLiteral("Report ") + idText(report) +
                           QStringLiteral(" not printed: ") + text);
            qWarning().noquote() << QString(QStringLiteral("print error! ") + text);
        }
        if (!concluded)
            onVerdict(PdfPrintResult{});
    }
}

QCoro::Task<void> HomePageService::followToItsEnd(UnsettledReport entry, PrintJob job, quint64 run)
{
    auto self = shared_from_this();
    const QString id = idText(entry.report);
    // Handed over by the attempt: the report's print, and its try, end with the follow-up.
    const auto printOver =
        qScopeGuard([this, id, printingId = entry.report.id().value_or(QString())] {
            markPrinting(printingId, false);
            endTry(id);
        });
    auto printing = ref().read(printSystemRepositoryProvider);
    // On the monotonic clock: a step of the wall clock neither ends the follow-up nor stretches it.
    const std::chrono::milliseconds giveUpAt = appClock().elapsed() + longestFollow;
    logger().info(QStringLiteral("Report %1: job %2 is still printing or waiting its turn at the "
                                 "limit; followed on")
                      .arg(id)
                      .arg(job.id));
    bool started = false;
    while (printing->available() && appClock().elapsed() < giveUpAt) {
        co_await appClock().sleep(followInterval);
        PrintJobStatus status;
        try {
            status = co_await printing->status(job);
        } catch (const std::exception &) {
            continue; // asked again at the next look
        }
        started = started || status.state != PrintJobState::Pending;
        if (status.state == PrintJobState::Completed) {
            logger().info(QStringLiteral("Report %1: job %2 completed").arg(id).arg(job.id));
            _updateReportBool(entry.report, true);
            conclude(entry, PdfPrintResult{true, false, false}, run);
            co_return;
        }
        if (status.state == PrintJobState::Canceled || status.state == PrintJobState::Aborted) {
            logger().error(QStringLiteral("Report %1: job %2 ended without printing: %3")
                               .arg(id)
                               .arg(job.id)
                               .arg(describePrintJob(status)));
            _updateReportBool(entry.report, false);
            conclude(entry, PdfPrintResult{}, run);
            co_return;
        }
    }
    if (printing->available() && !started) {
        // It never left the queue: cancelled, nothing came out, and it goes to its next try.
        try {
            co_await printing->cancel(job);
            logger().error(QStringLiteral("Report %1: job %2 waited %3 hours in the queue without "
                                          "starting and was cancelled")
                               .arg(id)
                               .arg(job.id)
                               .arg(longestFollow.count()));
            _updateReportBool(entry.report, false);
            conclude(entry, PdfPrintResult{}, run);
            co_return;
        } catch (const std::exception &) {
            // It may still start: counted as printed below rather than risk a second copy.
        }
    }
    // Its end cannot be told: counted as printed, as at the limit, rather than risk a second copy.
    logger().error(QStringLiteral("Report %1: job %2 was followed for %3 hours without an end; "
                                  "it counts as printed")
                       .arg(id)
                       .arg(job.id)
                       .arg(longestFollow.count()));
    conclude(entry, PdfPrintResult{true, false, false}, run);
}

void HomePageService::conclude(const UnsettledReport &entry, const PdfPrintResult &result,
                               quint64 run)
{
    if (result.mayStillPrint) {
        settleMayStillPrint(entry.report);
        return;
    }
    // A report that came out is settled even when the run ended meanwhile; one that did not
    // stays for the next sign-in of the account (or was forgotten with the logout).
    if (result.printed || run == m_run)
        settleOrRetry(entry, result.printed);
}

QString HomePageService::documentNameOf(const Report &report)
{
    return QStringLiteral("Report ") + report.id().value_or(QString());
}

QCoro::Task<std::optional<PrintJob>> HomePageService::jobTakenBeforeTheStop(Report report,
                                                                            QString printerUrl)
{
    auto self = shared_from_this();
    auto finding =
        ref().read(printSystemRepositoryProvider)->findJob(printerUrl, documentNameOf(report));
    const std::optional<PrintJob> job = co_await finding;
    if (!job) {
        logger().info(QStringLiteral("Report %1: the station stopped while handing it to the "
                                     "printer, and the print system has no job of it")
                          .arg(idText(report)));
        co_return std::nullopt;
    }
    logger().info(QStringLiteral("Report %1: the station stopped while handing it to the printer; "
                                 "the print system took it as job %2")
                      .arg(idText(report))
                      .arg(job->id));
    if (const auto id = report.id())
        ref().read(printLedgerProvider)->recordJob(*id, *job);
    co_return job;
}

QCoro::Task<HomePageService::PdfPrintResult> HomePageService::jobOfEarlierRunCameOut(Report report,
                                                                                     PrintJob job)
{
    auto self = shared_from_this();
    logger().info(QStringLiteral("Report %1: asking the print system about job %2, sent before the "
                                 "last stop")
                      .arg(idText(report))
                      .arg(job.id));
    DirectPrint print(ref().read(printSystemRepositoryProvider));
    PrintOutcome outcome;
    try {
        outcome = co_await print.follow(job, printTimeLimit);
    } catch (const CancelFailedError &error) {
        // Its fate cannot be told and it might still print: printing it again could print it
        // twice, so it counts as printed and its print button is left to the operator.
        logger().error(QStringLiteral("Report %1: job %2 cannot be followed or cancelled (%3); "
                                      "it is not printed again automatically")
                           .arg(idText(report))
                           .arg(job.id)
                           .arg(QString::fromUtf8(error.what())));
        co_return PdfPrintResult{true, false, false};
    }
    logger().info(QStringLiteral("Report %1: job %2 %3: %4")
                      .arg(idText(report))
                      .arg(job.id)
                      .arg(outcome.printed ? QStringLiteral("came out")
                                           : QStringLiteral("did not come out, printing again"))
                      .arg(outcome.description));
    co_return PdfPrintResult{outcome.printed, false, outcome.stillUnderWay};
}

QCoro::Task<void> HomePageService::printReport(Report report)
{
    auto self = shared_from_this();
    PrintOfReport print(*this, report);
    if (!print.started()) {
        logger().info(QStringLiteral("Report ") + idText(report) +
                      QStringLiteral(" is being printed already: no second print"));
        co_return;
    }
    // The operator's print replaces the report's pending automatic tries.
    const qsizetype before = m_due.size();
    m_due.removeIf([&](const DueReport &due) { return due.unsettled.report.id() == report.id(); });
    if (m_due.size() != before)
        scheduleDue();
    std::exception_ptr error;
    std::optional<PdfPrintResult> result;
    {
        PrintUnderWay underWay(*this);
        try {
            const PrintSettings settings = co_await readPrintSettings();
            logger().info(QStringLiteral("Printing report ") + idText(report) +
                          QStringLiteral(" again"));
            const auto answer = co_await downloadFor(report, settings);
            if (!answer || answer->status != 200)
                throw RequestFailedError(QStringLiteral("PDF request failed -> ") +
                                         statusText(answer));
            // A named task, as above.
            auto printing = printPdfJudged(answer, {}, {}, documentNameOf(report));
            result = co_await printing;
            _updateReportBool(report, result->printed);
            logger().info(QStringLiteral("Report ") + idText(report) +
                          (result->printed ? QStringLiteral(" printed again")
                                           : QStringLiteral(" not printed again")));
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) {
        const QString text = exceptionText(error);
        logger().error(QStringLiteral("Report ") + idText(report) +
                       QStringLiteral(" not printed again: ") + text);
        qWarning().noquote() << QString(QStringLiteral("PDF error! ") + text);
    }
    if (result && result->mayStillPrint)
        settleMayStillPrint(report);
    else if (report.id())
        settleManual(*report.id(), result && result->printed);
}

QCoro::Task<std::optional<PdfAnswer>> HomePageService::getPdf(QString url, QString top,
                                                              QString bottom, QString right,
                                                              QString left, QString scale,
                                                              QString type)
{
    auto self = shared_from_this();
    try {
        logger().info(QStringLiteral("Getting the PDF of ") + url);
        const QString address = pdfAddress(url, {top, bottom, left, right, scale, type});
        co_return co_await ref().read(homePageRepositoryProvider)->getPdf(address);
    } catch (const std::exception &error) {
        logger().error(QStringLiteral("Getting the PDF of ") + url + QStringLiteral(" failed: ") +
                       QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> HomePageService::printPdf(std::optional<PdfAnswer> answer)
{
    auto self = shared_from_this();
    co_return (co_await printPdfJudged(std::move(answer))).printed;
}

QCoro::Task<HomePageService::PdfPrintResult> HomePageService::printPdfJudged(
    std::optional<PdfAnswer> answer, std::function<void(const PrintJob &)> onSubmitted,
    std::function<void(const PdfPrintResult &)> onVerdict, QString documentName)
{
    auto self = shared_from_this();
    if (!answer) {
        if (onVerdict)
            onVerdict(PdfPrintResult{});
        co_return PdfPrintResult{};
    }
    const QString printerUrl = ref().read(selectedPrinterUrlProvider);
    const int reportTypeIndex = ref().read(savedReportTypeIndexProvider);
    logger().info(QStringLiteral("Printing a PDF of %1 bytes on %2")
                      .arg(answer->body ? answer->body->size() : 0)
                      .arg(printerUrl));
    _toggleAnimation(true);
    PdfPrintResult result;
    std::exception_ptr error;
    try {
        if (!printingSwitchedOn()) {
            logger().info(QStringLiteral("Printing is switched off: no job sent"));
            result.printed = true;
        } else {
            if (printerUrl.isEmpty())
                throw std::runtime_error("No printer is chosen");
            if (!answer->body)
                throw std::runtime_error("The answer holds no PDF");
            PrintJobRequest request;
            request.printerUrl = printerUrl;
            request.pdfPath = answer->body->path();
            request.documentName = documentName;
            request.orientation = pageOrientationFor(reportTypeIndex);
            DirectPrint print(ref().read(printSystemRepositoryProvider));
            const bool leaveQueued = bool(onSubmitted);
            const PrintOutcome outcome =
                co_await print.print(std::move(request), printTimeLimit, onSubmitted, leaveQueued);
            logger().info(QStringLiteral("The print system answered: ") + outcome.description);
            if (outcome.queued)
                logger().info(QStringLiteral("Waiting its turn on ") + printerUrl +
                              QStringLiteral(", followed on: ") + outcome.description);
            else if (!outcome.printed)
                logger().error(QStringLiteral("Not printed on ") + printerUrl +
                               QStringLiteral(": ") + outcome.description);
            result.printed = outcome.printed;
            result.stillUnderWay = outcome.stillUnderWay;
            result.queued = outcome.queued;
            // What the job found (paper out, the queue stopped) shows at once.
            unawaited(ref().read(printerMonitorProvider)->refresh(),
                      "reading the printer's state after a job");
        }
    } catch (const CancelFailedError &) {
        error = std::current_exception();
        result.mayStillPrint = true;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        logger().error(QStringLiteral("Printing on ") + printerUrl + QStringLiteral(" failed: ") +
                       exceptionText(error));
        result.printed = false;
    }
    if (onVerdict)
        onVerdict(result);
    co_await _handlePrintCase();
    co_return result;
}

QCoro::Task<void> HomePageService::_handlePrintCase()
{
    auto self = shared_from_this();
    co_await appClock().sleep(finishingPause);
    _toggleAnimation(false);
}

void HomePageService::_updateReportBool(const Report &report, bool printed)
{
    QList<Report> reports = ref().read(reportListProvider);
    for (Report &entry : reports) {
        if (entry.id() == report.id()) {
            entry = report.copyWith(printed);
            ref().set(reportListProvider, reports);
            return;
        }
    }
}

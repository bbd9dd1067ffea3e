// How HomePageService keeps its promises across stops and sign-ins: the run's start from the
// durable ledger, what a fetch takes on, the automatic tries of what did not come out, and the
// end of a run at a logout.
#include "features/home/application/fetch_window.h"
#include "features/home/application/homepage_service.h"
#include "features/home/application/newer_stored_files.h"
#include "features/home/application/printer_monitor.h"
#include "features/home/application/report_admission.h"
#include "features/home/application/state_file_watch.h"
#include "features/home/data/station_account.h"
#include "features/home/domain/home_cells.h"
#include "platform/async/unawaited.h"
#include "platform/clock/clock.h"
#include "platform/config/dot_env.h"
#include "platform/error_reporting/stack_trace.h"
#include "platform/logging/logger.h"
#include "utils/sentry_helper.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

namespace {

constexpr std::chrono::hours defaultCatchUp{24};

QString clockText(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

struct FinishOnExit
{
    std::shared_ptr<QPromise<void>> promise;
    ~FinishOnExit() { promise->finish(); }
};

QCoro::Task<void> reportError(QString message)
{
    auto helper = SentryHelper::instance();
    co_await helper->sendError(std::make_exception_ptr(std::runtime_error(message.toStdString())),
                               StackTrace::current());
}

} // namespace

const QList<std::chrono::minutes> HomePageService::retryDelays{
    std::chrono::minutes(1), std::chrono::minutes(5), std::chrono::minutes(15)};

std::chrono::hours HomePageService::catchUpLimit()
{
    const auto text = DotEnv::instance().get(QStringLiteral("CATCH_UP_HOURS"));
    bool ok = false;
    const int hours = text ? text->trimmed().toInt(&ok) : 0;
    return ok && hours >= 0 ? std::chrono::hours(hours) : defaultCatchUp;
}

QCoro::Task<void> HomePageService::resumeRun()
{
    co_await beginRun();
}

QCoro::Task<void> HomePageService::beginRun()
{
    auto self = shared_from_this();
    if (m_begunRun == m_run) {
        if (!m_runReady.isFinished())
            co_await m_runReady; // an overlapping caller is restoring it
        co_return;
    }
    const quint64 run = m_run;
    m_begunRun = run;
    auto ready = std::make_shared<QPromise<void>>();
    ready->start();
    m_runReady = ready->future();
    // Finished however this ends, so that an overlapping caller never waits for ever.
    const FinishOnExit finish{ready};

    auto ledger = ref().read(printLedgerProvider);
    co_await ledger->open();
    if (!ledger->isDurable())
        logger().error(ledger->lastError());
    watchStateFile(ref(), *ledger);
    unawaited(reportNewerStoredFiles(ref()), "telling of files of a newer program");
    const QString account = co_await stationAccount();
    if (account.isEmpty() && m_begunRun == run) {
        // Nobody signed in (work that outlived its sign-in): the next sign-in begins the run.
        m_begunRun.reset();
    }
    if (run == m_run && !account.isEmpty()) {
        m_account = account;
        const auto watermark = ledger->watermark(account);
        if (watermark && !ref().read(lastSuccessTimeProvider)) {
            const CatchUp catchUp =
                catchUpFrom(*watermark, referenceMoment(appClock().now()), catchUpLimit());
            if (catchUp.lastSuccess)
                ref().set(lastSuccessTimeProvider, catchUp.lastSuccess);
            if (catchUp.missed) {
                const QString text =
                    QStringLiteral("The station was stopped for longer than the catch-up limit of "
                                   "%1 hours: services completed from %2 to %3 are not fetched")
                        .arg(catchUpLimit().count())
                        .arg(clockText(catchUp.missed->first), clockText(catchUp.missed->second));
                logger().error(text);
                unawaited(reportError(text), "reporting the span that was not fetched");
            }
        }
        const QList<UnsettledReport> pending = ledger->unsettled(account);
        if (!pending.isEmpty()) {
            logger().info(QStringLiteral("%1 reports taken on before the last stop are printed "
                                         "when due")
                              .arg(pending.size()));
            for (const UnsettledReport &entry : pending)
                addDue(entry);
            scheduleDue();
        }
    }
}

QCoro::Task<void> HomePageService::keepWindowFromSave()
{
    auto self = shared_from_this();
    const QDateTime firstPollFrom = referenceMoment(appClock().now());
    const QString account = co_await stationAccount();
    if (account.isEmpty())
        co_return;
    auto ledger = ref().read(printLedgerProvider);
    co_await ledger->open();
    // Only a first one: moving a watermark on would skip what its unanswered span holds.
    if (ledger->watermark(account))
        co_return;
    ledger->recordFetched(account, firstPollFrom, {}, appClock().now());
    // The running station keeps the same promise: a first poll that fails is asked for again.
    if (!ref().read(lastSuccessTimeProvider))
        ref().set(lastSuccessTimeProvider, std::optional<QDateTime>(firstPollFrom));
}

void HomePageService::takeOn(const QList<Report> &answer, const QSet<QString> &known,
                             const QDateTime &reference, const QDateTime &dueAt)
{
    if (m_account.isEmpty())
        return; // nobody signed in: nothing to keep for
    auto ledger = ref().read(printLedgerProvider);
    QList<Report> fresh;
    QSet<QString> seen;
    for (const Report &report : answer) {
        if (!report.id() || seen.contains(*report.id()) ||
            receivedReportIds().contains(report.id()) || known.contains(*report.id()))
            continue;
        seen.insert(*report.id());
        fresh.append(report);
    }
    ledger->recordFetched(m_account, reference, fresh, dueAt);
}

QCoro::Task<void> HomePageService::endRun(bool forgetPending)
{
    auto self = shared_from_this();
    ++m_run;
    m_begunRun.reset();
    m_due.clear();
    m_triesUnderWay.clear();
    scheduleDue();
    ref().read(printerMonitorProvider)->stop();
    // Reports held for the printer stay unsettled for the next sign-in (or are forgotten below).
    for (const QString &id : ref().read(heldReportIdsProvider))
        m_printingIds.remove(id);
    m_holdOrder.clear();
    m_heldSince.clear();
    ref().set(heldReportIdsProvider, QSet<QString>());
    ref().set(printingReportIdsProvider, m_printingIds);
    QString account = std::exchange(m_account, QString());
    if (!forgetPending)
        co_return;
    if (account.isEmpty())
        account = co_await stationAccount();
    if (account.isEmpty())
        co_return;
    auto ledger = ref().read(printLedgerProvider);
    co_await ledger->open();
    ledger->forgetAccount(account);
}

// Settled ids are kept for as far back as a fetch can reach, with a margin.
static QDateTime keepSettledSince(const QDateTime &now)
{
    return now.addSecs(-std::chrono::seconds(HomePageService::catchUpLimit() +
                                             std::chrono::hours(PrintLedger::settledMarginHours))
                            .count());
}

void HomePageService::settleManual(const QString &id, bool printed)
{
    const QDateTime now = appClock().now();
    ref().read(printLedgerProvider)->settle(id, printed, now, keepSettledSince(now));
}

void HomePageService::settleMayStillPrint(const Report &report)
{
    const QString id = report.id().value_or(QStringLiteral("(no id)"));
    const QString text =
        QStringLiteral("Report %1: its print job could not be cancelled and may still come out, so "
                       "it is not tried again automatically; its print button prints it")
            .arg(id);
    logger().error(text);
    unawaited(reportError(text), "reporting a job that could not be cancelled");
    if (report.id())
        settleManual(*report.id(), false);
}

void HomePageService::settleOrRetry(const UnsettledReport &entry, bool printed)
{
    if (!entry.report.id())
        return;
    const QString id = *entry.report.id();
    auto ledger = ref().read(printLedgerProvider);
    const QDateTime now = appClock().now();
    const QDateTime keepSince = keepSettledSince(now);
    if (printed) {
        ledger->settle(id, true, now, keepSince);
        return;
    }
    const int failedTries = entry.failedTries + 1;
    if (failedTries <= retryDelays.size()) {
        const QDateTime dueAt =
            now.addSecs(std::chrono::seconds(retryDelays.at(failedTries - 1)).count());
        // A hand-over the print system never answered for stays: the try asks it first.
        ledger->scheduleRetry(id, failedTries, dueAt, entry.submittingTo);
        addDue(
            {entry.report.copyWith(false), dueAt, failedTries, std::nullopt, entry.submittingTo});
        scheduleDue();
        logger().info(QStringLiteral("Report %1: nothing came out; try %2 of %3 at %4")
                          .arg(id)
                          .arg(failedTries)
                          .arg(retryDelays.size())
                          .arg(clockText(dueAt)));
        return;
    }
    ledger->settle(id, false, now, keepSince);
    const QString text = QStringLiteral("Report %1 was given up after %2 attempts: nothing came "
                                        "out; its print button prints it")
                             .arg(id)
                             .arg(failedTries);
    logger().error(text);
    unawaited(reportError(text), "reporting a report given up");
}

void HomePageService::addDue(const UnsettledReport &entry)
{
    const qint64 wait = std::max<qint64>(0, appClock().now().msecsTo(entry.dueAt));
    m_due.append({entry, appClock().elapsed() + std::chrono::milliseconds(wait)});
}

void HomePageService::publishRetries()
{
    QMap<QString, QDateTime> retries = m_triesUnderWay;
    for (const DueReport &due : std::as_const(m_due))
        if (due.unsettled.failedTries > 0 && due.unsettled.report.id())
            retries.insert(*due.unsettled.report.id(), due.unsettled.dueAt);
    ref().set(pendingRetriesProvider, retries);
}

void HomePageService::endTry(const QString &id)
{
    if (m_triesUnderWay.remove(id))
        publishRetries();
}

void HomePageService::scheduleDue()
{
    publishRetries();
    if (m_due.isEmpty()) {
        if (m_dueTimer)
            m_dueTimer->stop();
        return;
    }
    std::chrono::milliseconds earliest = m_due.first().dueElapsed;
    for (const DueReport &due : std::as_const(m_due))
        earliest = std::min(earliest, due.dueElapsed);
    if (!m_dueTimer) {
        m_dueTimer = appClock().createTimer();
        m_dueTimer->setSingleShot(true);
        std::weak_ptr<HomePageService> weak = weak_from_this();
        QObject::connect(m_dueTimer.get(), &ClockTimer::timeout, m_dueTimer.get(), [weak] {
            if (auto service = weak.lock())
                unawaited(service->printDue(), "printing the reports that are due");
        });
    }
    m_dueTimer->start(std::max(std::chrono::milliseconds(0), earliest - appClock().elapsed()));
}

QCoro::Task<void> HomePageService::printDue()
{
    auto self = shared_from_this();
    const quint64 run = m_run;
    const auto now = appClock().elapsed();
    QList<UnsettledReport> ready;
    for (auto due = m_due.begin(); due != m_due.end();) {
        if (due->dueElapsed <= now) {
            ready.append(due->unsettled);
            // Shown as pending until the try is over, not as the failure it follows.
            if (due->unsettled.failedTries > 0 && due->unsettled.report.id())
                m_triesUnderWay.insert(*due->unsettled.report.id(), due->unsettled.dueAt);
            due = m_due.erase(due);
        } else {
            ++due;
        }
    }
    scheduleDue();
    if (ready.isEmpty())
        co_return;
    // Reports a previous run took on join the list as a fetch's would.
    QList<Report> listed = ref().read(reportListProvider);
    bool changed = false;
    for (const UnsettledReport &entry : std::as_const(ready)) {
        receivedReportIds().insert(entry.report.id());
        const bool shown = std::any_of(listed.cbegin(), listed.cend(), [&](const Report &report) {
            return report.id() == entry.report.id();
        });
        if (!shown) {
            listed.append(entry.report);
            changed = true;
        }
    }
    if (changed) {
        if (listed.size() > maxListedReports)
            listed.remove(0, listed.size() - maxListedReports);
        ref().set(reportListProvider, listed);
    }
    co_await printTakenOn(ready, run);
}

const ValueCell<QSet<QString>> printingReportIdsProvider{[](Ref &) { return QSet<QString>(); }};
const ValueCell<QMap<QString, QDateTime>> pendingRetriesProvider{
    [](Ref &) { return QMap<QString, QDateTime>(); }};

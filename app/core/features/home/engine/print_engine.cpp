// The engine's life (its start from the state file and its end with the sign-in) and its fetch.
#include "core/features/home/engine/print_engine.h"
#include "core/features/home/engine/report_texts.h"

#include "core/features/home/data/recent_ids_migration.h"
#include "core/features/home/data/station_account.h"
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/engine_cells.h"
#include "core/features/home/engine/fetch_window.h"
#include "core/features/home/engine/newer_stored_files.h"
#include "core/features/home/engine/operator_input.h"
#include "core/features/home/engine/poll_health.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/engine/state_file_watch.h"
#include "core/platform/async/next_turn.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "core/platform/config/station_config.h"
#include "core/platform/logging/logger.h"
#include "core/utils/sentry_helper.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

namespace {

struct FinishOnExit
{
    std::shared_ptr<QPromise<void>> promise;
    ~FinishOnExit() { promise->finish(); }
};

} // namespace

const QList<std::chrono::minutes> PrintEngine::retryDelays{
    std::chrono::minutes(1), std::chrono::minutes(5), std::chrono::minutes(15)};

std::chrono::hours PrintEngine::catchUpLimit()
{
    return StationConfig::current().catchUpLimit;
}

std::chrono::minutes PrintEngine::printerWaitLimit()
{
    return StationConfig::current().printerWaitLimit;
}

PrintEngine::PrintEngine(Ref ref)
    : m_ref(std::move(ref)), m_ledger(m_ref.read(printLedgerProvider)), m_book(m_ledger)
{}

PrintEngine::~PrintEngine()
{
    if (m_dueTimer)
        m_dueTimer->stop();
}

Logger PrintEngine::logger()
{
    return Logger(m_ref.read(logProvider));
}

QCoro::Task<bool> PrintEngine::begin()
{
    if (m_begun) {
        if (!m_ready.isFinished())
            co_await m_ready; // an overlapping caller is restoring it
        co_return !m_ended && !m_account.isEmpty();
    }
    m_begun = true;
    auto ready = std::make_shared<QPromise<void>>();
    ready->start();
    m_ready = ready->future();
    // Finished however this ends, so that an overlapping caller never waits for ever.
    const FinishOnExit finish{ready};

    watchStateFile(m_ref, *m_ledger);
    co_await m_ledger->open();
    if (!m_ledger->isDurable())
        logger().error(m_ledger->lastError());
    tellStateFileOpening(m_ref, *m_ledger);
    co_await migrateRecentReportIds(m_ledger);
    unawaited(reportNewerStoredFiles(m_ref), "telling of files of a newer program");
    const QString account = co_await stationAccount();
    if (account.isEmpty())
        m_begun = false; // nobody signed in yet: the sign-in's account is read again next time
    if (account.isEmpty() || m_ended)
        co_return false;
    m_account = account;
    const auto watermark = m_ledger->watermark(account);
    if (watermark && !m_ref.read(lastSuccessTimeProvider)) {
        const CatchUp catchUp =
            catchUpFrom(*watermark, referenceMoment(appClock().now()), catchUpLimit());
        if (catchUp.lastSuccess)
            m_ref.set(lastSuccessTimeProvider, catchUp.lastSuccess);
        if (catchUp.missed) {
            const QString text =
                QStringLiteral("The station was stopped for longer than the catch-up limit of "
                               "%1 hours: services completed from %2 to %3 are not fetched")
                    .arg(catchUpLimit().count())
                    .arg(clockText(catchUp.missed->first), clockText(catchUp.missed->second));
            logger().error(text);
            unawaited(SentryHelper::instance()->sendErrorMessage(text),
                      "reporting the span that was not fetched");
        }
    }
    const QList<UnsettledReport> pending = m_ledger->unsettled(account);
    if (!pending.isEmpty()) {
        logger().info(QStringLiteral("%1 reports taken on before the last stop are printed "
                                     "when due")
                          .arg(pending.size()));
        for (const UnsettledReport &entry : pending)
            m_book.enter(entry, true);
        scheduleDue();
    }
    co_return true;
}

QCoro::Task<void> PrintEngine::end(bool forgetPending)
{
    if (m_ended)
        co_return;
    m_ended = true;
    if (m_dueTimer)
        m_dueTimer->stop();
    m_ref.read(printerMonitorProvider)->stop();
    // What is under way finishes without showing anything more; what waits stays unsettled in
    // the state file for the next sign-in (or is forgotten below).
    m_ref.set(heldReportIdsProvider, QSet<QString>());
    m_ref.set(printingReportIdsProvider, QSet<QString>());
    m_ref.set(pendingRetriesProvider, QMap<QString, QDateTime>());
    if (!forgetPending)
        co_return;
    QString account = m_account;
    if (account.isEmpty())
        account = co_await stationAccount();
    if (account.isEmpty())
        co_return;
    co_await m_ledger->open();
    m_ledger->forgetAccount(account);
}

QCoro::Task<void> PrintEngine::keepWindowFromSave()
{
    const QDateTime firstPollFrom = referenceMoment(appClock().now());
    if (!co_await begin())
        co_return;
    // Only a first one: moving a watermark on would skip what its unanswered span holds.
    if (m_ledger->watermark(m_account))
        co_return;
    m_ledger->recordFetched(m_account, firstPollFrom, {}, appClock().now());
    // The running station keeps the same promise: a first poll that fails is asked for again.
    if (!m_ref.read(lastSuccessTimeProvider))
        m_ref.set(lastSuccessTimeProvider, std::optional<QDateTime>(firstPollFrom));
}

QCoro::Task<QList<Report>> PrintEngine::fetch()
{
    // Before the first fetch: the account's watermark and what it took on.
    co_await begin();
    if (m_ended)
        co_return QList<Report>{}; // signed out meanwhile: nothing is fetched for this sign-in
    const QDateTime fetchStart = appClock().now();
    followWallClockStep(fetchStart, appClock().elapsed());
    const QDateTime reference = referenceMoment(fetchStart);
    const QString since = datetimeText(windowStart(reference, m_ref.read(lastSuccessTimeProvider)));
    auto repository = m_ref.read(homePageRepositoryProvider);
    auto fetching = repository->fetchReports(since);
    const FetchedReports fetched = co_await fetching;
    const std::optional<QList<Report>> &answer = fetched.reports;
    for (const QString &skipped : fetched.skippedEntries)
        logger().error(skipped);
    // An answer after the sign-in ended leaves the window and the health as the logout reset them.
    if (m_ended)
        co_return QList<Report>{};
    if (answer) {
        // Only an answer that arrived moves the window; a failed fetch is asked for again.
        const auto last = m_ref.read(lastSuccessTimeProvider);
        if (!last || *last < reference)
            m_ref.set(lastSuccessTimeProvider, std::optional<QDateTime>(reference));
    }
    recordPollOutcome(m_ref, fetched);

    // Read now, not at the start: an edit in the settings counts from the next wait.
    const ChosenNumber delay =
        chooseNumber(QStringLiteral("Delay"), m_ref.read(delayControllerProvider)->text(),
                     m_ref.read(savedDelayProvider), defaultDelayMinutes);
    if (delay.fallbackNote)
        logger().error(*delay.fallbackNote);
    const auto wait = delayFromMinutes(delay.value);
    // What the state file knew before this fetch took anything on (an earlier fetch or run took
    // it on, or it is settled) is not admitted by this fetch. Asked for the whole answer at once:
    // one question per report stalls the screen on a large answer.
    QSet<QString> takenOnBefore;
    if (answer) {
        QStringList ids;
        ids.reserve(answer->size());
        for (const Report &report : *answer)
            if (report.id())
                ids.append(*report.id());
        takenOnBefore = m_ledger->knownAmong(ids);
        // Kept before the wait, so that a stop during it loses nothing.
        takeOn(*answer, takenOnBefore, reference, appClock().now().addMSecs(wait.count()));
    }
    if (wait.count() > 0)
        co_await appClock().sleep(wait);
    else
        co_await nextTurn(); // a large answer's lookup and its admission in two slices
    if (m_ended)
        co_return QList<Report>{}; // signed out meanwhile: this sign-in admits nothing more

    // One step without waiting: overlapping fetches never admit a report twice.
    const Admission admission = admitBatch(
        m_ref.read(reportListProvider), answer.value_or(QList<Report>{}), receivedReportIds(),
        [&](const QString &id) { return takenOnBefore.contains(id); });
    if (const auto forgetBefore = forgetIdsAdmittedBefore(m_ref.read(lastSuccessTimeProvider)))
        receivedReportIds().forgetAdmittedBefore(*forgetBefore);
    m_ref.set(reportListProvider, admission.listed);
    co_return admission.newReports;
}

void PrintEngine::takeOn(const QList<Report> &answer, const QSet<QString> &known,
                         const QDateTime &reference, const QDateTime &dueAt)
{
    if (m_account.isEmpty())
        return; // nobody signed in: nothing to keep for
    QList<Report> fresh;
    QSet<QString> seen;
    for (const Report &report : answer) {
        if (!report.id() || seen.contains(*report.id()) ||
            receivedReportIds().contains(report.id()) || known.contains(*report.id()))
            continue;
        seen.insert(*report.id());
        fresh.append(report);
    }
    m_ledger->recordFetched(m_account, reference, fresh, dueAt);
    for (const Report &report : std::as_const(fresh))
        m_book.enter({report, dueAt, 0, std::nullopt, std::nullopt}, false);
}

void PrintEngine::followWallClockStep(const QDateTime &wallNow,
                                      std::chrono::milliseconds elapsedNow)
{
    const auto last = std::exchange(m_lastFetchReading, std::make_pair(wallNow, elapsedNow));
    if (!last)
        return;
    const auto step = wallClockStep(last->first, last->second, wallNow, elapsedNow);
    if (std::chrono::abs(step) <= wallStepTolerance)
        return;
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(step).count();
    if (step > std::chrono::milliseconds(0)) {
        // The window from the last answered fetch reaches over the step by itself.
        logger().info(QStringLiteral("The clock was set forward by %1 s").arg(seconds));
        return;
    }
    const auto lastSuccess = m_ref.read(lastSuccessTimeProvider);
    QString text = QStringLiteral("The clock was set back by %1 s").arg(-seconds);
    if (lastSuccess) {
        const QDateTime rebased =
            rebasedAfterStepBack(*lastSuccess, -step, referenceMoment(wallNow), catchUpLimit());
        m_ref.set(lastSuccessTimeProvider, std::optional<QDateTime>(rebased));
        text += QStringLiteral(": the fetch window goes back with it, to services completed "
                               "since ") +
                datetimeText(windowStart(rebased, rebased));
    }
    logger().info(text);
}

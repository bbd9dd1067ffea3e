// The engine's life (its start from the state file and its end with the sign-in) and its fetch.
#include "core/features/home/engine/print_engine.h"
#include "core/features/home/engine/report_texts.h"

#include "core/features/home/data/recent_ids_migration.h"
#include "core/features/home/data/station_company.h"
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/engine_cells.h"
#include "core/features/home/engine/fetch_window.h"
#include "core/features/home/engine/newer_stored_files.h"
#include "core/features/home/engine/operator_input.h"
#include "core/features/home/engine/poll_health.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/engine/server_clock.h"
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
        co_return !m_ended && !m_company.isEmpty();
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
    const QString company = co_await stationCompany();
    if (company.isEmpty())
        m_begun = false; // nobody signed in yet: the sign-in's company is read again next time
    if (company.isEmpty() || m_ended)
        co_return false;
    m_company = company;
    // What the company's accounts took on and did not settle, whichever of them it was.
    const QList<UnsettledReport> pending = m_ledger->unsettled(company);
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
    QString company = m_company;
    if (company.isEmpty())
        company = co_await stationCompany();
    if (company.isEmpty())
        co_return;
    co_await m_ledger->open();
    m_ledger->forgetCompany(company);
}

QCoro::Task<void> PrintEngine::startPromise()
{
    auto self = shared_from_this();
    const QDateTime firstPollFrom = referenceMoment(m_ref.read(serverClockProvider)->now());
    if (!co_await begin())
        co_return;
    // Only a first one: moving a watermark on would skip what its unanswered span holds.
    if (m_ledger->watermark(m_company))
        co_return;
    m_ledger->recordFetched(m_company, firstPollFrom, {}, appClock().now());
    m_ref.set(lastSuccessTimeProvider, std::optional<QDateTime>(firstPollFrom));
}

std::optional<QDateTime> PrintEngine::watermark()
{
    // Nobody signed in: no promise to keep, the run's own last answer only.
    if (m_company.isEmpty())
        return m_ref.read(lastSuccessTimeProvider);
    return m_ledger->watermark(m_company);
}

void PrintEngine::tellMissed(const std::pair<QDateTime, QDateTime> &missed)
{
    // Once for each watermark, not at every fetch until one is answered.
    if (std::exchange(m_toldMissedFrom, missed.first) == missed.first)
        return;
    const QString text =
        QStringLiteral("The station was stopped for longer than the catch-up limit of "
                       "%1 hours: services completed from %2 to %3 are not fetched")
            .arg(catchUpLimit().count())
            .arg(clockText(missed.first), clockText(missed.second));
    logger().error(text);
    unawaited(SentryHelper::instance()->sendErrorMessage(text),
              "reporting the span that was not fetched");
}

QCoro::Task<QList<Report>> PrintEngine::fetch()
{
    auto self = shared_from_this();
    // Before the first fetch: what the company's accounts took on and did not settle.
    co_await begin();
    if (m_ended)
        co_return QList<Report>{}; // signed out meanwhile: nothing is fetched for this sign-in
    const auto serverClock = m_ref.read(serverClockProvider);
    const QDateTime serverStart = serverClock->now();
    const auto startedAt = appClock().elapsed();
    const std::optional<QDateTime> startedFrom = watermark();
    const FetchWindow window =
        fetchWindow(startedFrom, serverStart, serverClock->isKnown(), catchUpLimit());
    if (window.missed)
        tellMissed(*window.missed);
    auto repository = m_ref.read(homePageRepositoryProvider);
    auto fetching = repository->fetchReports(datetimeText(window.since));
    const FetchedReports fetched = co_await fetching;
    const std::optional<QList<Report>> &answer = fetched.reports;
    for (const QString &skipped : fetched.skippedEntries)
        logger().error(skipped);
    // An answer after the sign-in ended leaves the window and the health as the logout reset them.
    if (m_ended)
        co_return QList<Report>{};
    std::optional<QDateTime> movedTo;
    if (answer) {
        // Only an answer that arrived moves the window, measured on the server's own clock; a
        // failed fetch is asked for again.
        QDateTime answeredStart = serverStart;
        if (fetched.serverTime) {
            serverClock->answered(*fetched.serverTime);
            answeredStart =
                fetched.serverTime->addMSecs(-(appClock().elapsed() - startedAt).count());
        }
        movedTo = watermarkAfterAnswer(startedFrom, watermark(), window.since, answeredStart,
                                       serverClock->now(), catchUpLimit());
        m_ref.set(lastSuccessTimeProvider, movedTo);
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
        takeOn(*answer, takenOnBefore, movedTo, appClock().now().addMSecs(wait.count()));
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
    if (const auto forgetBefore = forgetIdsAdmittedBefore(watermark()))
        receivedReportIds().forgetAdmittedBefore(*forgetBefore);
    m_ref.set(reportListProvider, admission.listed);
    co_return admission.newReports;
}

void PrintEngine::takeOn(const QList<Report> &answer, const QSet<QString> &known,
                         const std::optional<QDateTime> &watermark, const QDateTime &dueAt)
{
    if (m_company.isEmpty())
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
    m_ledger->recordFetched(m_company, watermark, fresh, dueAt);
    for (const Report &report : std::as_const(fresh))
        m_book.enter({report, dueAt, 0, std::nullopt, std::nullopt}, false);
}

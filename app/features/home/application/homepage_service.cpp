#include "features/home/application/homepage_service.h"

#include "features/home/application/fetch_window.h"
#include "features/home/application/fleet_heartbeat.h"
#include "features/home/application/operator_input.h"
#include "features/home/application/report_admission.h"
#include "features/home/application/timer_controller.h"
#include "features/home/data/admitted_ids_memory.h"
#include "features/home/domain/fetch_health.h"
#include "features/home/domain/home_cells.h"
#include "platform/async/next_turn.h"
#include "platform/clock/clock.h"
#include "platform/logging/logger.h"

HomePageService::HomePageService(Ref ref) : Service(std::move(ref)) {}

QCoro::Task<QList<Report>> HomePageService::fetchReports()
{
    auto self = shared_from_this();
    const quint64 run = m_run;
    // Before the first fetch of the run: the account's watermark and what it took on.
    co_await beginRun();
    // Before the first admission of the run: what the last run admitted is not new.
    const QStringList restored = co_await admittedIdsMemory().restore();
    for (const QString &id : restored)
        receivedReportIds().insert(id);
    if (run != m_run)
        co_return QList<Report>{}; // signed out meanwhile: nothing is fetched for this run
    const QDateTime fetchStart = appClock().now();
    followWallClockStep(fetchStart, appClock().elapsed());
    const QDateTime reference = referenceMoment(fetchStart);
    const QString since = datetimeText(windowStart(reference, ref().read(lastSuccessTimeProvider)));
    auto repository = ref().read(homePageRepositoryProvider);
    const FetchedReports fetched = co_await repository->fetchReports(since);
    const std::optional<QList<Report>> &answer = fetched.reports;
    for (const QString &skipped : fetched.skippedEntries)
        logger().error(skipped);
    // An answer after a logout leaves the window and the health as the logout reset them.
    if (answer && run == m_run) {
        // Only an answer that arrived moves the window; a failed fetch is asked for again.
        const auto last = ref().read(lastSuccessTimeProvider);
        if (!last || *last < reference)
            ref().set(lastSuccessTimeProvider, std::optional<QDateTime>(reference));
        ref().set(fetchHealthProvider, FetchHealth{});
    } else if (run == m_run) {
        const int failures = ref().read(fetchHealthProvider).consecutiveFailures + 1;
        ref().set(fetchHealthProvider, FetchHealth{failures, fetched.failure});
    }
    ref().read(fleetHeartbeatProvider)->pollEnded();

    // Read now, not at the start: an edit in the settings counts from the next wait.
    const ChosenNumber delay =
        chooseNumber(QStringLiteral("Delay"), ref().read(delayControllerProvider)->text(),
                     ref().read(savedDelayProvider), defaultDelayMinutes);
    if (delay.fallbackNote)
        logger().error(*delay.fallbackNote);
    const auto wait = delayFromMinutes(delay.value);
    // What the state file knew before this fetch took anything on (an earlier fetch or run took
    // it on, or it is settled) is not admitted by this fetch, even when the memory of admitted
    // ids has forgotten it.
    // Asked for the whole answer at once: one question per report stalls the screen on a large
    // answer.
    QSet<QString> takenOnBefore;
    if (answer) {
        QStringList ids;
        ids.reserve(answer->size());
        for (const Report &report : *answer)
            if (report.id())
                ids.append(*report.id());
        takenOnBefore = ref().read(printLedgerProvider)->knownAmong(ids);
    }
    // Kept before the wait, so that a stop during it loses nothing.
    if (answer && run == m_run)
        takeOn(*answer, takenOnBefore, reference, appClock().now().addMSecs(wait.count()));
    if (wait.count() > 0)
        co_await appClock().sleep(wait);
    else
        co_await nextTurn(); // a large answer's lookup and its admission in two slices
    if (run != m_run)
        co_return QList<Report>{}; // signed out meanwhile: this run admits nothing more

    // One step without waiting: overlapping fetches never admit a report twice.
    const Admission admission = admitBatch(
        ref().read(reportListProvider), answer.value_or(QList<Report>{}), receivedReportIds(),
        [&](const QString &id) { return takenOnBefore.contains(id); });
    if (const auto forgetBefore = forgetIdsAdmittedBefore(ref().read(lastSuccessTimeProvider)))
        receivedReportIds().forgetAdmittedBefore(*forgetBefore);
    ref().set(reportListProvider, admission.listed);
    QStringList admittedIds;
    for (const Report &report : admission.newReports)
        if (report.id()) // without an id a report cannot be told apart after a restart anyway
            admittedIds.append(*report.id());
    admittedIdsMemory().remember(admittedIds, appClock().now());
    co_return admission.newReports;
}

void HomePageService::followWallClockStep(const QDateTime &wallNow,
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
    const auto lastSuccess = ref().read(lastSuccessTimeProvider);
    QString text = QStringLiteral("The clock was set back by %1 s").arg(-seconds);
    if (lastSuccess) {
        const QDateTime rebased =
            rebasedAfterStepBack(*lastSuccess, -step, referenceMoment(wallNow), catchUpLimit());
        ref().set(lastSuccessTimeProvider, std::optional<QDateTime>(rebased));
        text += QStringLiteral(": the fetch window goes back with it, to services completed "
                               "since ") +
                datetimeText(windowStart(rebased, rebased));
    }
    logger().info(text);
}

QCoro::Task<void> HomePageService::savePrintingParameters(QString top, QString bottom, QString left,
                                                          QString right, QString printerUrl,
                                                          QString delay, QString scale,
                                                          int reportTypeIndex)
{
    auto self = shared_from_this();
    co_await ref()
        .read(homePageRepositoryProvider)
        ->savePrintingParameters(top, bottom, left, right, printerUrl, delay, scale,
                                 reportTypeIndex);
    co_await keepWindowFromSave();
}

QCoro::Task<void> HomePageService::savePrinterUrl(QString url)
{
    auto self = shared_from_this();
    co_await ref().read(homePageRepositoryProvider)->savePrinterUrl(url);
}

QCoro::Task<void> HomePageService::getUserInfo()
{
    auto self = shared_from_this();
    auto repository = ref().read(homePageRepositoryProvider);
    const PrintingParameters parameters = co_await repository->getSavedPrintingParameters();
    const std::optional<QString> printerUrl = co_await repository->getPrinterUrl();
    const QString delay = co_await repository->getDelay();
    ref().read(delayControllerProvider)->setText(delay);
    ref().set(savedDelayProvider, delay);
    const std::optional<bool> serviceStarted = co_await repository->getServiceStatus();
    ref().read(topMarginControllerProvider)->setText(parameters.top);
    ref().read(bottomMarginControllerProvider)->setText(parameters.bottom);
    ref().read(leftMarginControllerProvider)->setText(parameters.left);
    ref().read(rightMarginControllerProvider)->setText(parameters.right);
    ref().read(scaleControllerProvider)->setText(parameters.scale);
    if (printerUrl)
        ref().set(selectedPrinterUrlProvider, *printerUrl);
    ref().set(serviceStartedProvider, serviceStarted.value_or(false));
}

QCoro::Task<QString> HomePageService::getSavedTopMargin()
{
    auto self = shared_from_this();
    auto reading = ref().read(homePageRepositoryProvider)->getSavedPrintingParameters();
    const PrintingParameters parameters = co_await reading;
    co_return parameters.top;
}

QCoro::Task<void> HomePageService::startService()
{
    auto self = shared_from_this();
    const bool stored = co_await ref().read(homePageRepositoryProvider)->startService();
    ref().set(serviceStartedProvider, stored);
}

QCoro::Task<void> HomePageService::addLanguageBool(QList<bool> flags)
{
    auto self = shared_from_this();
    co_await ref().read(homePageRepositoryProvider)->addLanguageBool(std::move(flags));
}

QCoro::Task<std::optional<QList<bool>>> HomePageService::getLanguageBool()
{
    auto self = shared_from_this();
    co_return co_await ref().read(homePageRepositoryProvider)->getLanguageBool();
}

Logger HomePageService::logger()
{
    return Logger(ref().read(logProvider));
}

const ObjectCell<HomePageService> homePageServiceProvider{
    [](Ref &ref) { return std::make_shared<HomePageService>(ref); }};

const StreamCell<double> checkServerTimerProgressProvider{[](Ref &ref, StreamSink<double> sink) {
    // Once a second: the 12-unit gauge moves six degrees a step, and an idle station wakes
    // for it as seldom as it can.
    constexpr std::chrono::milliseconds emitInterval{1000};
    auto timer = ref.read(timerControllerProvider);
    std::shared_ptr<ClockTimer> ticker = appClock().createTimer();
    QObject::connect(ticker.get(), &ClockTimer::timeout, ticker.get(), [timer, sink]() mutable {
        sink.add(timerProgress(timer->isRunning(), timer->startTime(), appClock().elapsed()));
    });
    ticker->setSingleShot(false);
    ticker->start(emitInterval);
    ref.onDispose([ticker] { ticker->stop(); });
}};

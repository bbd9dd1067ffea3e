/*
 * Implements the home service's stored-settings methods. Each reads the repository from its cell
 * and moves values between the store and the screen's cells. savePrintingParameters also starts
 * the sign-in engine's promise once the save has finished. Most methods copy their Ref before the
 * first wait, so nothing after a suspension goes through this service. The file also defines the
 * service's cell and a stream cell that, once a second, turns the poll timer's state into the
 * elapsed part of its period.
 */
#include "core/features/home/application/homepage_service.h"

#include "core/features/home/application/timer_controller.h"
#include "core/features/home/domain/fetch_health.h"
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/fetch_window.h"
#include "core/features/home/engine/fleet_heartbeat.h"
#include "core/features/home/engine/operator_input.h"
#include "core/features/home/engine/report_admission.h"
#include "core/platform/async/next_turn.h"
#include "core/platform/clock/clock.h"
#include "core/platform/logging/logger.h"

HomePageService::HomePageService(Ref ref) : Service(std::move(ref)) {}

QCoro::Task<void> HomePageService::savePrintingParameters(PrintingChoices choices)
{
    // The engine is taken before the save and kept as a local, so the promise started after the
    // wait is that of the engine current at the call, even if endRun dropped it from the service
    // meanwhile.
    const auto engineOfSignIn = engine();
    auto saving =
        ref().read(homePageRepositoryProvider)->savePrintingParameters(std::move(choices));
    co_await saving;
    co_await engineOfSignIn->startPromise();
}

QCoro::Task<void> HomePageService::savePrinterUrl(QString url)
{
    Ref ref = this->ref(); // used after the waits without reaching this service
    co_await ref.read(homePageRepositoryProvider)->savePrinterUrl(url);
}

QCoro::Task<void> HomePageService::getUserInfo()
{
    Ref ref = this->ref(); // used after the waits without reaching this service
    auto repository = ref.read(homePageRepositoryProvider);
    // The values are awaited one after another; the delay reaches its cells as soon as it is read,
    // while the margins and scale are set only after the service status has also been read.
    const PrintingParameters parameters = co_await repository->getSavedPrintingParameters();
    const std::optional<QString> printerUrl = co_await repository->getPrinterUrl();
    const QString delay = co_await repository->getDelay();
    // The delay goes both into its text field and into savedDelayProvider, which keeps the value
    // read from the store.
    ref.read(delayControllerProvider)->setText(delay);
    ref.set(savedDelayProvider, delay);
    const std::optional<bool> serviceStarted = co_await repository->getServiceStatus();
    ref.read(topMarginControllerProvider)->setText(parameters.top);
    ref.read(bottomMarginControllerProvider)->setText(parameters.bottom);
    ref.read(leftMarginControllerProvider)->setText(parameters.left);
    ref.read(rightMarginControllerProvider)->setText(parameters.right);
    ref.read(scaleControllerProvider)->setText(parameters.scale);
    // A printer address never stored leaves the selected printer as it was.
    if (printerUrl)
        ref.set(selectedPrinterUrlProvider, *printerUrl);
    // A service status never stored counts as not started.
    ref.set(serviceStartedProvider, serviceStarted.value_or(false));
}

QCoro::Task<QString> HomePageService::getSavedTopMargin()
{
    Ref ref = this->ref(); // used after the waits without reaching this service
    auto reading = ref.read(homePageRepositoryProvider)->getSavedPrintingParameters();
    const PrintingParameters parameters = co_await reading;
    co_return parameters.top;
}

QCoro::Task<void> HomePageService::startService()
{
    Ref ref = this->ref(); // used after the waits without reaching this service
    const bool stored = co_await ref.read(homePageRepositoryProvider)->startService();
    // The cell shows what the repository's startService returned, not simply true.
    ref.set(serviceStartedProvider, stored);
}

QCoro::Task<void> HomePageService::addLanguageBool(QList<bool> flags)
{
    Ref ref = this->ref(); // used after the waits without reaching this service
    co_await ref.read(homePageRepositoryProvider)->addLanguageBool(std::move(flags));
}

QCoro::Task<std::optional<QList<bool>>> HomePageService::getLanguageBool()
{
    Ref ref = this->ref(); // used after the waits without reaching this service
    co_return co_await ref.read(homePageRepositoryProvider)->getLanguageBool();
}

const ObjectCell<HomePageService> homePageServiceProvider{
    [](Ref &ref) { return std::make_shared<HomePageService>(ref); }};

const StreamCell<double> checkServerTimerProgressProvider{[](Ref &ref, StreamSink<double> sink) {
    // Once a second: the 12-unit gauge moves six degrees a step, and an idle station wakes
    // for it as seldom as it can.
    constexpr std::chrono::milliseconds emitInterval{1000};
    // The timer controller is read once; the lambda keeps its own pointer to it, so every emission
    // reads the same controller.
    auto timer = ref.read(timerControllerProvider);
    std::shared_ptr<ClockTimer> ticker = appClock().createTimer();
    // The ticker is also the connection's context, so the connection ends when the ticker is
    // destroyed.
    QObject::connect(ticker.get(), &ClockTimer::timeout, ticker.get(), [timer, sink]() mutable {
        // Example: 15 s into the 60 s period gives 0.25, and a stopped timer gives 0.0.
        sink.add(timerProgress(timer->isRunning(), timer->startTime(), appClock().elapsed()));
    });
    ticker->setSingleShot(false);
    ticker->start(emitInterval);
    // Disposing the cell stops the emissions; the dispose callback's copy keeps the ticker alive
    // until then.
    ref.onDispose([ticker] { ticker->stop(); });
}};

/*
 * Drives the home screen through two cells: a printer list that picks the first printer when none
 * is chosen, and a controller built from the sign-in session. The controller forwards the settings
 * calls to the home page service and runs the poll. At each tick the timer calls checkServer on
 * whichever controller the cell holds at that moment, and that call polls through the service. A
 * failed poll leads to a logout only when the sign-in was lost. Coroutines that touch the
 * controller after a suspension hold shared_from_this and check isAlive before setting state,
 * since the cell may drop the controller meanwhile.
 */
#include "core/features/home/presentation/pages/homepage_controller.h"

#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"
#include "core/features/home/data/print_system_repository.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/platform/async/settled.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/screens/screen_requests.h"
#include "core/utils/reachability.h"
#include "core/utils/sign_in_lost.h"
#include "core/utils/snackbar.h"

#include <QDebug>

namespace {
QCoro::Task<QList<PrinterInfo>> listPrinters(Ref ref)
{
    auto listing = ref.read(printSystemRepositoryProvider)->listPrinters();
    const QList<PrinterInfo> printers = co_await listing;
    // From here on, choosing another printer lists the printers again.
    const QString selected = ref.observe(selectedPrinterUrlProvider);
    // Only when nothing is chosen yet: an empty list or a choice already made leaves the selection
    // alone.
    if (selected.isEmpty() && !printers.isEmpty())
        ref.set(selectedPrinterUrlProvider, printers.first().url);
    co_return printers;
}

} // namespace

const AsyncCell<QList<PrinterInfo>> printersProvider{[](Ref ref) { return listPrinters(ref); }};

const ControllerCell<HomePageController> homePageControllerProvider{[](Ref &ref) {
    return std::make_shared<HomePageController>(ref.observe(signInSessionProvider),
                                                ref.observe(homePageServiceProvider),
                                                Ref(ref.container()));
}};

HomePageController::HomePageController(std::shared_ptr<SignInSession> session,
                                       std::shared_ptr<HomePageService> homePageService, Ref ref)
    : m_session(std::move(session)), m_homePageService(std::move(homePageService)),
      m_ref(std::move(ref))
{}

QCoro::Task<void> HomePageController::printReport(Report report)
{
    return m_homePageService->printReport(std::move(report));
}

void HomePageController::initTimer()
{
    qInfo().noquote() << "initializing RESTARTABLE timer!";
    // Neither task is awaited here, so starting the service and resuming the run go on alongside
    // the timer's start.
    unawaited(startService(), "starting the service");
    // What an earlier run took on and did not settle is printed when due, before new batches.
    unawaited(m_homePageService->resumeRun(), "resuming the print run");
    m_ref.read(printerMonitorProvider)->start();
    // A plain Ref on the container is copied into the tick lambda and outlives this controller.
    Ref ref(m_ref.container());
    // Each tick takes the controller afresh from its cell: this one may be gone by then.
    m_ref.read(timerControllerProvider)->start([ref]() mutable {
        unawaited(ref.read(homePageControllerProvider)->checkServer(), "poll tick");
    });
}

QCoro::Task<void> HomePageController::checkServer()
{
    auto self = shared_from_this();
    // First, so the next tick comes a period after this one began, however long this one takes.
    m_ref.read(timerControllerProvider)->restart();
    const auto engine = m_homePageService->runningEngine();
    // The engine is taken before the network check, so a logout during that await is noticed.
    const bool online = co_await hasNetwork();
    if (engine && engine->hasEnded())
        co_return; // logged out during the lookup: this tick belongs to no sign-in any more
    if (!online) {
        // With no network there is a danger snackbar and no fetch this tick; the next tick tries
        // again.
        showSnackbar(SnackbarInfo{translate(QStringLiteral("error.no_internet")),
                                  SnackbarType::danger, std::nullopt});
        co_return;
    }
    co_await poll();
    qInfo().noquote() << "FETCH NEW REPORTS FROM THE SERVER!";
    qInfo().noquote() << "PRINT NEW REPORTS IF ANY!";
}

QCoro::Task<void> HomePageController::poll()
{
    auto self = shared_from_this();
    auto polling = m_homePageService->poll();
    // settled turns a thrown failure into a value, so it is handled here rather than escaping the
    // tick.
    const Settled<void> polled = co_await settled(std::move(polling));
    if (polled)
        co_return;
    auto handling = afterFailedFetch(polled.failure());
    co_await handling;
}

QCoro::Task<void> HomePageController::afterFailedFetch(std::exception_ptr failure)
{
    if (failedWith<SignInLost>(failure)) {
        co_await logOut(LogoutReason::SignInLost);
        co_return;
    }
    qWarning().noquote() << QString(QStringLiteral("Error fetching reports: ") +
                                    exceptionText(failure));
}

QCoro::Task<void> HomePageController::startService()
{
    return m_homePageService->startService();
}

QCoro::Task<void> HomePageController::savePrintingParameters(PrintingChoices choices)
{
    return m_homePageService->savePrintingParameters(std::move(choices));
}

QCoro::Task<void> HomePageController::savePrinterUrl(QString url)
{
    return m_homePageService->savePrinterUrl(url);
}

QCoro::Task<void> HomePageController::getUserInfo()
{
    return m_homePageService->getUserInfo();
}

QCoro::Task<QString> HomePageController::getSavedTopMargin()
{
    return m_homePageService->getSavedTopMargin();
}

QCoro::Task<void> HomePageController::leaveForLogin(LogoutReason reason)
{
    auto self = shared_from_this();
    // setState runs only while the controller is alive; a discarded controller's work still ends
    // the session and navigates.
    if (isAlive())
        setState(AsyncVoid::loading());
    co_await m_session->logOut(reason);
    if (isAlive())
        setState(AsyncVoid::data({}));
    // Without a global context there is no screen to navigate, so the logout ends quietly.
    if (ScreenRequests::current().currentContext().isNull()) {
        qWarning().noquote() << "Global context is null, cannot navigate to login page";
        co_return;
    }
    const NavigatorContext navigator = context();
    // The global context exists but this controller's own context is gone; the throw reaches
    // logOut's handler.
    if (navigator.isNull())
        throw std::runtime_error("The navigator of this screen is gone");
    ScreenRequests::current().showOnly(navigator, QStringLiteral("/login"));
}

QCoro::Task<void> HomePageController::logOut(LogoutReason reason)
{
    auto self = shared_from_this();
    auto leaving = leaveForLogin(reason);
    // Any failure of the session's logout or of the navigation lands here as the settled failure.
    const Settled<void> left = co_await settled(std::move(leaving));
    if (left)
        co_return;
    const std::exception_ptr error = left.failure();
    const QString text = exceptionText(error);
    qWarning().noquote() << QString(QStringLiteral("Error during logout: ") + text);
    // The error state is set only on a live controller; the login screen is still shown below
    // through the global context when one exists.
    if (isAlive())
        setState(AsyncVoid::error(error, text));
    if (const NavigatorContext navigator = ScreenRequests::current().currentContext();
        !navigator.isNull()) {
        qWarning().noquote() << "State or Context error, for logout";
        ScreenRequests::current().showOnly(navigator, QStringLiteral("/login"));
    }
}

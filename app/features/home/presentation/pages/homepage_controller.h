#pragma once

#include "features/authentication/application/auth_service.h"
#include "features/home/domain/report_model.h"
#include "platform/cells/cells.h"
#include "platform/plugins/printing_plugin.h"
#include "utils/controller.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>

class AuthService;
class HomePageService;
class LogSink;

// The home screen's actions: the poll tick, fetching, printing, the settings store and the
// logout. Its cell is auto-dispose and only read, so a controller may be discarded while its
// work goes on: the work keeps it alive and stops touching its state.
class HomePageController final : public Controller,
                                 public std::enable_shared_from_this<HomePageController>
{
public:
    HomePageController(std::shared_ptr<AuthService> authService,
                       std::shared_ptr<HomePageService> homePageService, Ref ref);

    // The new reports of this tick; empty on any failure. A lost sign-in logs the station out.
    QCoro::Task<QList<Report>> fetchReports();
    QCoro::Task<void> printReports(QList<Report> reports);
    QCoro::Task<void> printReport(Report report);

    // Starts the service and the poll: a tick every 60 seconds, the first one a period from now.
    void initTimer();
    // One poll tick: restart the period, check the network, fetch, print.
    QCoro::Task<void> checkServer();
    QCoro::Task<void> startService();

    QCoro::Task<void> savePrintingParameters(QString top, QString bottom, QString left,
                                             QString right, QString printerUrl, QString delay,
                                             QString scale, int reportTypeIndex);
    QCoro::Task<void> savePrinterUrl(QString url);
    QCoro::Task<void> getUserInfo();

    // Ends the sign-in and shows the login screen; never fails towards its caller.
    QCoro::Task<void> logOut(LogoutReason reason = LogoutReason::Operator);

private:
    std::shared_ptr<AuthService> m_authService;
    std::shared_ptr<HomePageService> m_homePageService;
    Ref m_ref;
};

extern const ControllerCell<HomePageController> homePageControllerProvider;
// The printers the print system lists; the first becomes the selection when none is chosen.
extern const AsyncCell<QList<PrinterInfo>> printersProvider;
// The local log that the print service writes to and the log viewer shows.
extern const ValueCell<std::shared_ptr<LogSink>> logProvider;

// Cells of the home screen, the print service and the settings form.
extern const ValueCell<bool> serviceStartedProvider;
extern const ValueCell<bool> isPrintingBoolProvider;
extern const ValueCell<bool> showAnimationProvider;
extern const ValueCell<bool> showLoggerButtonProvider;
extern const ValueCell<std::optional<QDateTime>> lastSuccessTimeProvider;
extern const ValueCell<QString> appVersionProvider;

extern const TextFieldCell topMarginControllerProvider;
extern const TextFieldCell bottomMarginControllerProvider;
extern const TextFieldCell leftMarginControllerProvider;
extern const TextFieldCell rightMarginControllerProvider;
extern const TextFieldCell scaleControllerProvider;
extern const TextFieldCell delayControllerProvider;
extern const ValueCell<QString> savedDelayProvider;
extern const ValueCell<QString> selectedPrinterUrlProvider;
extern const ValueCell<int> selectedReportTypeIndexProvider;
extern const ValueCell<int> savedReportTypeIndexProvider;
extern const ValueCell<QStringList> listReportTypeProvider;
extern const ValueCell<bool> formModifiedProvider;
extern const ValueCell<bool> isResettingProvider;

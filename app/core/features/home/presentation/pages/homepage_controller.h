#pragma once

#include "core/features/home/domain/home_cells.h"
#include "core/features/home/domain/print_settings.h"
#include "core/features/home/domain/report_model.h"
#include "core/features/session/domain/sign_in_session.h"
#include "core/platform/cells/cells.h"
#include "core/utils/controller.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>

class HomePageService;

// The home screen's actions: the poll tick, fetching, printing, the settings store and the
// logout. Its cell is auto-dispose and only read, so a controller may be discarded while its
// work goes on: the work keeps it alive and stops touching its state. Its actions that only pass
// a call on return the service's task, which needs nothing of the controller.
class HomePageController final : public Controller,
                                 public std::enable_shared_from_this<HomePageController>
{
public:
    HomePageController(std::shared_ptr<SignInSession> session,
                       std::shared_ptr<HomePageService> homePageService, Ref ref);

    QCoro::Task<void> printReport(Report report);

    // Starts the service and the poll: a tick every 60 seconds, the first one a period from now.
    void initTimer();
    // One poll tick: restart the period, check the network, fetch, print.
    QCoro::Task<void> checkServer();
    // The engine's fetch and the print of what it admitted; a lost sign-in logs the station out.
    QCoro::Task<void> poll();
    QCoro::Task<void> startService();

    QCoro::Task<void> savePrintingParameters(PrintingChoices choices);
    QCoro::Task<void> savePrinterUrl(QString url);
    QCoro::Task<void> getUserInfo();
    // The top margin as stored (or its default), which the hidden switch's text replaces.
    QCoro::Task<QString> getSavedTopMargin();

    // Ends the sign-in and shows the login screen; never fails towards its caller.
    QCoro::Task<void> logOut(LogoutReason reason = LogoutReason::Operator);

private:
    // Only the server's 401 ends the sign-in; any other failure of a fetch leaves the station as
    // it is, with a console line.
    QCoro::Task<void> afterFailedFetch(std::exception_ptr failure);
    // The sign-in ends, then the login screen is shown alone; throws what went wrong.
    QCoro::Task<void> leaveForLogin(LogoutReason reason);

    std::shared_ptr<SignInSession> m_session;
    std::shared_ptr<HomePageService> m_homePageService;
    Ref m_ref;
};

extern const ControllerCell<HomePageController> homePageControllerProvider;

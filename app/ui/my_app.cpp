/*
 * Builds the window's widget tree: AppRoot creates the cell container for the run and wraps MyApp
 * in a LocalizationScope. MyApp applies the look, builds the one navigator, which takes its routes
 * from the app router and opens on the auth check page, and stacks it above the notice host.
 */
#include "ui/my_app.h"

#include "core/platform/cells/cells.h"
#include "ui/features/authentication/presentation/pages/auth_check_page.h"
#include "ui/platform/l10n/localization_scope.h"
#include "ui/platform/navigation/navigation_service.h"
#include "ui/platform/navigation/notice_host.h"
#include "ui/routing/app_router.h"
#include "ui/startup/station_look.h"

#include <QVBoxLayout>

MyApp::MyApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("myApp"));
    applyTheme();
    Ref ref(CellContainer::current());
    auto router = ref.read(appRouterProvider);
    m_navigator = new Navigator(
        [router](const RouteSettings &settings) { return router->getRoute(settings); },
        new AuthCheckPage(), this);
    NavigationService::navigatorKey.attach(m_navigator);
    m_noticeHost = new NoticeHost(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the navigator all spare height; the notice host keeps only its own.
    layout->addWidget(m_navigator, 1);
    layout->addWidget(m_noticeHost);
}

void MyApp::applyTheme()
{
    applyStationLook();
    setAutoFillBackground(true);
}

// The container is made in the initializer list, before MyApp, whose constructor reads
// CellContainer::current().
AppRoot::AppRoot(QWidget *parent) : QWidget(parent), m_container(new CellContainer())
{
    setObjectName(QStringLiteral("appRoot"));
    m_app = new MyApp(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A translation file that cannot be loaded replaces the whole view by its error.
    layout->addWidget(new LocalizationScope(m_app, this));
}

AppRoot::~AppRoot()
{
    // Views go before the cells they observe.
    delete m_app;
    delete m_container;
}

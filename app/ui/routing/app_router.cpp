/*
 * Maps a route name to a PageRoute whose page is built only when buildPage is called, and provides
 * the router through a cell whose factory makes a new AppRouter.
 */
#include "ui/routing/app_router.h"

#include "ui/features/authentication/presentation/pages/log_in_page.h"
#include "ui/features/home/presentation/pages/homepage.h"

const ObjectCell<AppRouter> appRouterProvider{[](Ref &) { return std::make_shared<AppRouter>(); }};

std::unique_ptr<PageRoute> AppRouter::getRoute(const RouteSettings &settings) const
{
    // Names match exactly and case-sensitively, so "/Home" or "/home/" throws RouteNotFoundError,
    // which leaves Navigator::pushNamedAndRemoveAll before the stack changes.
    if (settings.name == QLatin1String("/home"))
        return _buildRoute(settings, [] { return new HomePage(); });
    if (settings.name == QLatin1String("/login"))
        return _buildRoute(settings, [] { return new LogInPage(); });
    throw RouteNotFoundError();
}

std::unique_ptr<PageRoute> AppRouter::_buildRoute(const RouteSettings &settings,
                                                  std::function<QWidget *()> page) const
{
    auto route = std::make_unique<PageRoute>();
    route->settings = settings;
    route->buildPage = std::move(page);
    return route;
}

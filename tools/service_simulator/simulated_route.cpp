/*
 * Maps each route to its control-interface name and back; routeFromName tries each route in turn.
 */
#include "simulated_route.h"

QString routeName(SimulatedRoute route)
{
    switch (route) {
    case SimulatedRoute::Login:
        return QStringLiteral("login");
    case SimulatedRoute::Latest:
        return QStringLiteral("latest");
    case SimulatedRoute::Pdf:
        return QStringLiteral("pdf");
    }
    return {};
}

// The match is exact and case-sensitive; any other name gives nullopt.
std::optional<SimulatedRoute> routeFromName(const QString &name)
{
    for (const SimulatedRoute route :
         {SimulatedRoute::Login, SimulatedRoute::Latest, SimulatedRoute::Pdf}) {
        if (routeName(route) == name)
            return route;
    }
    return std::nullopt;
}

/*
 * Declares the route table, the error for unknown names and the cell that provides the router.
 */
#pragma once

#include "core/platform/cells/cells.h"
#include "ui/platform/navigation/navigator.h"

#include <stdexcept>

// Thrown by getRoute for any name it does not know; the message is fixed.
class RouteNotFoundError final : public std::runtime_error
{
public:
    RouteNotFoundError() : std::runtime_error("Route not found") {}
};

// The route table: "/home" and "/login" and nothing else.
class AppRouter final
{
public:
    std::unique_ptr<PageRoute> getRoute(const RouteSettings &settings) const;

private:
    std::unique_ptr<PageRoute> _buildRoute(const RouteSettings &settings,
                                           std::function<QWidget *()> page) const;
};

extern const ObjectCell<AppRouter> appRouterProvider;

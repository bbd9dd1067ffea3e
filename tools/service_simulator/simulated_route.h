#pragma once

// The three calls of the simulated service, by the names the control interface uses:
// "login", "latest" and "pdf".

#include <QString>

#include <optional>

enum class SimulatedRoute
{
    Login,
    Latest,
    Pdf,
};

QString routeName(SimulatedRoute route);
std::optional<SimulatedRoute> routeFromName(const QString &name);

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Whether the network is usable, asked before the station talks to the server. Nothing here
// sends a request: the checks resolve a host name and/or read the connection kinds.

// Can the service's dashboard host be resolved? DASHBOARD_HOST in the configuration, else the
// host of BASE_URL.
QCoro::Task<bool> hasNetwork();
// Is the machine connected at all: no "none" among the connection kinds, and not only a VPN.
QCoro::Task<bool> connectivityIsOnline();
// Connected, and a public test host (CONNECTIVITY_TEST_HOST, else a well-known name) resolves.
QCoro::Task<bool> checkInternet();

// The host names the checks resolve.
QString dashboardHost();
QString connectivityTestHost();

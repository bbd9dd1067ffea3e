#pragma once

// The station's network module, libtarv_network.so: the one user of Qt's network library and of
// the libraries that come with it (Kerberos, libproxy, the resolver's). It is loaded by the first
// request, host look-up or connectivity check, so that none of them is mapped while the station
// starts and draws its first screen. The module runs the station's own code where it needs it (the
// clock, the limits, the error types): the program exports those symbols for it, and in the tests
// the shared core library does.

#include "core/platform/http/api_request.h"
#include "core/platform/http/api_response.h"

#include <QCoro/QCoroTask>
#include <QString>

class ClockTimer;
class ConnectivityPlugin;

class NetworkModule
{
public:
    virtual ~NetworkModule() = default;

    // One exchange with the server, without following redirects
    // (core/platform/http/http_transport.h); throws HttpTransportError when no answer comes.
    virtual QCoro::Task<ApiResponse> exchange(ApiRequest request, ClockTimer *totalTimer) const = 0;
    // The machine's connection kinds and its resolver.
    virtual ConnectivityPlugin &connectivity() const = 0;
};

// The module's entry point, `extern "C"`: its one instance, valid until the process ends.
using NetworkModuleEntry = const NetworkModule *(*)();
inline constexpr char networkModuleEntryName[] = "tarvNetworkModule";

struct LoadedNetworkModule
{
    const NetworkModule *module = nullptr; // null when it could not be loaded
    QString failure;                       // then why
};

// Loaded by the first call and kept; a module that cannot be loaded is logged once.
const LoadedNetworkModule &networkModule();

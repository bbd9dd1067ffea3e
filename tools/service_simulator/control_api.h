#pragma once

// The simulator's control interface over HTTP, under "/_control/": the same operations as the
// C++ API of ServiceSimulator, for out-of-process tests, the demo script and benchmarks.
// Bodies and answers are JSON; mistakes get 400 with {"message": ...}.

#include "http_message.h"

class ServiceSimulator;

class ControlApi final
{
public:
    explicit ControlApi(ServiceSimulator &simulator) : m_simulator(simulator) {}

    HttpResponse handle(const HttpRequest &request);

private:
    HttpResponse state() const;
    HttpResponse addAccount(const QJsonObject &body);
    HttpResponse revokeTokens(const QJsonObject &body);
    HttpResponse listReports() const;
    HttpResponse addReports(const QJsonDocument &body);
    HttpResponse addFault(const QJsonObject &body);
    HttpResponse listRequests() const;
    HttpResponse countStatuses() const;
    HttpResponse applySettings(const QJsonObject &body);
    HttpResponse setDemo(const QJsonObject &body);

    ServiceSimulator &m_simulator;
};

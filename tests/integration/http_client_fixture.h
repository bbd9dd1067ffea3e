#pragma once

// What the tests of the station's HTTP client share: a request sent and its outcome awaited,
// and a station whose service is a simulator on loopback, with in-memory stores.

#include "core/utils/http_client.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class FakeCredentialStore;
class FakePreferences;
class ServiceSimulator;
class StationFixture;

// What one request ended with.
struct Outcome
{
    std::optional<ApiResponse> response;
    QString error;
    bool timedOut = false;
    bool tooLarge = false;
};

QCoro::Task<Outcome> attempt(ApiRequest request);
Outcome sendAndWait(ApiRequest request);
ApiRequest getRequest(const QUrl &url);
QUrl latestServices(const QUrl &base);

class HttpClientFixture
{
protected:
    HttpClientFixture();
    ~HttpClientFixture();

    void setUp();
    void tearDown();
    void useBaseUrl(const QUrl &base);

    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<ServiceSimulator> m_simulator;
    std::shared_ptr<FakeCredentialStore> m_store;
    std::shared_ptr<FakePreferences> m_preferences;
};

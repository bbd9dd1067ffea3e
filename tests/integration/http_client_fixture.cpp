/*
 * Shared helpers for the HTTP client tests. attempt sends one request through a fresh HttpClient
 * and turns its response or thrown error into an Outcome, and sendAndWait blocks until that
 * coroutine ends. The fixture builds a station with fake credential and preferences plugins,
 * pointed at a simulator listening on loopback. setUp must run before any test uses the members,
 * and useBaseUrl can re-point the station afterwards.
 */
#include "http_client_fixture.h"

#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "service_simulator.h"
#include "station_fixture.h"

#include <QTest>

QCoro::Task<Outcome> attempt(ApiRequest request)
{
    Outcome outcome;
    try {
        outcome.response = co_await HttpClient().send(std::move(request));
    } catch (const HttpTransportError &error) {
        outcome.error = QString::fromStdString(error.what());
        outcome.timedOut = error.timedOut();
        outcome.tooLarge = error.tooLarge();
    } catch (const std::exception &error) {
        outcome.error = QString::fromStdString(error.what());
    }
    co_return outcome;
}

Outcome sendAndWait(ApiRequest request)
{
    return QCoro::waitFor(attempt(std::move(request)));
}

ApiRequest getRequest(const QUrl &url)
{
    ApiRequest request;
    request.url = url;
    return request;
}

QUrl latestServices(const QUrl &base)
{
    return base.resolved(
        QUrl(QStringLiteral("/auth/latest-services?datetime=2024-05-01T09:59:30.000")));
}

HttpClientFixture::HttpClientFixture() = default;
HttpClientFixture::~HttpClientFixture() = default;

void HttpClientFixture::setUp()
{
    m_station = std::make_unique<StationFixture>();
    m_simulator = std::make_unique<ServiceSimulator>();
    QVERIFY2(m_simulator->listen(), qPrintable(m_simulator->errorString()));
    m_store = std::make_shared<FakeCredentialStore>();
    m_preferences = std::make_shared<FakePreferences>();
    m_station->provide<CredentialStorePlugin>(m_store);
    m_station->provide<PreferencesPlugin>(m_preferences);
    useBaseUrl(m_simulator->baseUrl());
}

void HttpClientFixture::tearDown()
{
    m_station.reset();
    m_simulator.reset();
}

void HttpClientFixture::useBaseUrl(const QUrl &base)
{
    m_station->configure(QString("BASE_URL=" + base.toString()));
}

#pragma once

// What the tests of the station's run share: a station over in-memory stores and a print system
// that keeps what it is sent, its service a simulator on loopback, and virtual time moved while
// the real network exchanges finish.

#include "core/features/home/domain/report_model.h"
#include "service_simulator.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class FakeClock;
class FakeConnectivity;
class FakeCredentialStore;
class FakePrinting;
class HomePageService;
class Ref;
class StationFixture;

extern const QString printerUrl;

QList<int> latestStatuses(const ServiceSimulator &simulator);

class PipelineRunFixture
{
protected:
    PipelineRunFixture();
    ~PipelineRunFixture();

    void setUp();
    void tearDown();

    Ref &ref();
    FakeClock &clock();

    // Stops the station where it stands and starts a new one `downtime` later over the same
    // stores (preferences, keyring, state file) and server.
    void restartAfter(std::chrono::seconds downtime);
    void signIn();
    QMap<QString, QDateTime> pendingRetries();
    // Lets the loopback exchanges in flight finish: until the service has received nothing new
    // for a moment.
    void settle();
    // Moves virtual time second by second, letting real network exchanges finish in between.
    void run(std::chrono::seconds duration, const std::function<void(int)> &atSecond = {});
    // The same in steps of ten seconds, for long quiet spans.
    void idle(std::chrono::seconds duration);
    std::shared_ptr<HomePageService> service();
    // One poll of the sign-in's engine, started: the fetch and the print of what it admitted.
    QCoro::Task<QList<Report>> poll();
    SimulatedReport completeService(const QString &id, int endSecondsAgo = 5);
    // Signs in and takes the service `id` on without a delay; its PDF meets `failures` answers of
    // 500 in a row, so that its first attempt fails and it waits for its next try.
    void takeOnOwingATry(const QString &id, int failures);
    Report listed(const QString &id);

    std::unique_ptr<StationFixture> m_station;
    std::shared_ptr<FakePrinting> m_printing;
    std::shared_ptr<FakeConnectivity> m_connectivity;
    std::shared_ptr<FakeCredentialStore> m_credentials;
    std::unique_ptr<ServiceSimulator> m_simulator;
    // Stopped stations' print systems: their suspended work never resumes but still holds them.
    QList<std::shared_ptr<FakePrinting>> m_stoppedPrinting;
};

/*
 * Moves a fake clock one second at a time, and between seconds waits in real time until the
 * simulator gets no new requests and the station has no work in flight.
 */
#include "loopback_settle.h"

#include "core/platform/clock/fake_clock.h"
#include "service_simulator.h"
#include "station_fixture.h"

#include <QTest>

void settleExchanges(const ServiceSimulator &simulator, StationFixture &station,
                     std::chrono::milliseconds step)
{
    // Starting at -1 forces at least one wait, so the loop ends only after a full step with no new
    // request.
    qsizetype before = -1;
    while (before != simulator.requests().size() || station.workInFlight()) {
        before = simulator.requests().size();
        QTest::qWait(int(step.count()));
    }
}

void runSettling(const ServiceSimulator &simulator, StationFixture &station,
                 std::chrono::seconds duration, const std::function<void(int)> &atSecond,
                 std::chrono::milliseconds step)
{
    for (int second = 1; second <= duration.count(); ++second) {
        station.clock().advance(std::chrono::seconds(1));
        settleExchanges(simulator, station, step);
        if (atSecond)
            atSecond(second);
    }
}

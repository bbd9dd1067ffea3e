#include "simulator_requests.h"

#include "core/platform/clock/fake_clock.h"
#include "service_simulator.h"

QStringList pdfRequestIds(const ServiceSimulator &simulator)
{
    QStringList ids;
    for (const RecordedRequest &request : simulator.requests()) {
        if (request.route == SimulatedRoute::Pdf)
            ids.append(request.path.section(QLatin1Char('/'), 2, 2));
    }
    return ids;
}

void serveOnVirtualTime(ServiceSimulator &simulator)
{
    // The app clock of the moment: a restarted station brings a new one.
    simulator.setClock([] {
        const auto *fake = dynamic_cast<const FakeClock *>(&appClock());
        return fake ? fake->trueNow() : appClock().now();
    });
}

#include "simulator_requests.h"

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

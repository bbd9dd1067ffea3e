/*
 * Stops the station. A running engine, if there is one, is ended without waiting and keeps its
 * pending work. The ledger's finishWrites within the bound then gives the result.
 */
#include "core/features/home/application/station_stop.h"

#include "core/features/home/application/homepage_service.h"
#include "core/features/home/data/print_ledger.h"
#include "core/platform/async/unawaited.h"

bool stopStation(Ref ref, std::chrono::milliseconds bound)
{
    // runningEngine rather than engine(), so a stop with no engine makes none.
    if (const auto engine = ref.read(homePageServiceProvider)->runningEngine())
        unawaited(engine->end(false), "ending the print engine at the stop");
    return ref.read(printLedgerProvider)->finishWrites(bound);
}

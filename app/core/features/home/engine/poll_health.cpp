/*
 * Turns one poll's result into the station's health. An answered poll clears the failure count and
 * ends the failing-polls and over-limit problems; a failed one raises the count and may begin one
 * of them. The fleet heartbeat beats after either outcome.
 */
#include "core/features/home/engine/poll_health.h"

#include "core/features/home/data/homepage_repository.h"
#include "core/features/home/domain/fetch_health.h"
#include "core/features/home/engine/fleet_heartbeat.h"
#include "core/features/home/engine/station_health.h"
#include "core/platform/config/answer_limits.h"

void recordPollOutcome(Ref ref, const FetchedReports &fetched)
{
    auto health = ref.read(stationHealthProvider);
    if (fetched.reports) {
        ref.set(fetchHealthProvider, FetchHealth{});
        health->endAll(HealthCause::failingPolls,
                       QStringLiteral("The server answers the polls again"));
        health->endAll(HealthCause::answerOverListLimit,
                       QStringLiteral("The server's list of completed services fits within the "
                                      "list limit again"));
    } else {
        // The count builds on the stored FetchHealth, so it grows only across failures in a row: a
        // stored 2 becomes 3 here. Any answered poll resets it by storing a default FetchHealth.
        const int failures = ref.read(fetchHealthProvider).consecutiveFailures + 1;
        ref.set(fetchHealthProvider, FetchHealth{failures, fetched.failure, fetched.overListLimit});
        // An over-limit answer begins its problem on its first failure, without waiting for the
        // threshold. It also takes the place of the failing-polls problem, which is not begun for
        // this failure.
        if (fetched.overListLimit) {
            health->begin(
                healthProblem(
                    HealthCause::answerOverListLimit, {},
                    QStringLiteral("The server's list of completed services is larger than "
                                   "the list limit of %1 (MAX_LIST_BYTES): every later poll "
                                   "asks for a longer span, so nothing new is printed "
                                   "until the limit is raised")
                        .arg(answer_limits::sizeText(answer_limits::listBytes()))),
                fetched.error, fetched.stackTrace);
        } else if (failures >= FetchHealth::noticeThreshold) {
            health->begin(healthProblem(HealthCause::failingPolls, {},
                                        QStringLiteral(
                                            "The last %1 polls failed, so nothing new is printed: ")
                                                .arg(failures) +
                                            fetched.failure),
                          fetched.error, fetched.stackTrace);
        }
    }
    // Reached on success and failure alike.
    ref.read(fleetHeartbeatProvider)->beat();
}

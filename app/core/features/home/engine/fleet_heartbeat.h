#pragma once

#include "core/platform/cells/cells.h"
#include "core/platform/error_reporting/sentry_check_in.h"
#include "core/utils/service.h"

#include <QString>

#include <chrono>
#include <map>
#include <optional>

class SentryClient;

// Tells the fleet's operators that the station is alive, through check-ins of a cron monitor at
// the error-reporting service: "ok" after a poll that was answered while the station is healthy,
// "error" while the station's health has a problem (station_health.h: failing polls, a printer
// that cannot print, a file or module it cannot use, ...), at once when the problem begins and
// with the polls while it lasts. A station that falls silent misses its check-ins, and the
// monitor's schedule raises the alert there. Every check-in carries the schedule: the monitor is
// created by the first one the service takes, even when an earlier one was refused or lost. Only
// with the configuration key SENTRY_MONITOR_SLUG set: the monitor is named by it, the signed-in
// company id and user id. Check-ins join the client's queue and never hold the poll.
class FleetHeartbeat final : public Service
{
public:
    // A check-in of each status goes out at most this often.
    static constexpr std::chrono::minutes checkInInterval{5};
    // What the monitor is created or kept up to date with.
    static constexpr SentryMonitorSchedule schedule{5, 5};

    FleetHeartbeat(Ref ref, SentryClient &client);

    // After each poll, once its outcome is in fetchHealthProvider, and when a problem begins.
    void beat();
    // The monitor of the signed-in user; empty when the key is not set or nobody is signed in.
    QString monitorSlug() const;

private:
    SentryClient *m_client;
    QString m_prefix;
    QString m_lastSlug;
    // When a check-in of each status last went out, on the clock's elapsed time.
    std::map<SentryCheckIn::Status, std::chrono::milliseconds> m_lastSent;
};

extern const ObjectCell<FleetHeartbeat> fleetHeartbeatProvider;

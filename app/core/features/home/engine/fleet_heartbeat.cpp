#include "core/features/home/engine/fleet_heartbeat.h"

#include "core/features/home/domain/fetch_health.h"
#include "core/features/home/engine/station_health.h"
#include "core/platform/clock/clock.h"
#include "core/platform/config/station_config.h"
#include "core/platform/error_reporting/sentry_client.h"

namespace {

QString configuredPrefix()
{
    return StationConfig::isLoaded() ? StationConfig::current().sentryMonitorSlug : QString();
}

} // namespace

FleetHeartbeat::FleetHeartbeat(Ref ref, SentryClient &client)
    : Service(std::move(ref)), m_client(&client), m_prefix(configuredPrefix())
{}

QString FleetHeartbeat::monitorSlug() const
{
    const auto &user = m_client->scope().user();
    if (m_prefix.isEmpty() || !user || (user->id.isEmpty() && user->username.isEmpty()))
        return {};
    return sentryMonitorSlug({m_prefix, user->id, user->username});
}

void FleetHeartbeat::beat()
{
    auto health = ref().read(stationHealthProvider);
    const QString slug = monitorSlug();
    if (slug.isEmpty() || !m_client->isEnabled()) {
        // Only a check-in could still carry what happened once, and none is ever sent.
        if (m_prefix.isEmpty() || !m_client->isEnabled())
            health->endOneOffs();
        return;
    }
    if (slug != m_lastSlug) {
        // Another account: its monitor hears from the station at once.
        m_lastSlug = slug;
        m_lastSent.clear();
    }

    const bool failing = health->failing();
    health->endOneOffs(); // carried by this check-in, or by one sent a moment ago
    if (!failing && ref().read(fetchHealthProvider).consecutiveFailures > 0)
        return; // neither an answered poll nor a problem yet

    const std::chrono::milliseconds now = appClock().elapsed();
    const auto status = failing ? SentryCheckIn::Status::Error : SentryCheckIn::Status::Ok;
    const auto last = m_lastSent.find(status);
    if (last != m_lastSent.end() && now - last->second < checkInInterval)
        return;

    SentryCheckIn checkIn;
    checkIn.monitorSlug = slug;
    checkIn.status = status;
    checkIn.monitorConfig = schedule;
    if (m_client->captureCheckIn(std::move(checkIn)))
        m_lastSent[status] = now;
    // else rate limited: tried again after the next poll
}

const ObjectCell<FleetHeartbeat> fleetHeartbeatProvider{[](Ref &ref) {
    return std::make_shared<FleetHeartbeat>(Ref(ref.container()), SentryClient::instance());
}};

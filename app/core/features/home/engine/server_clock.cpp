/*
 * Derives the server's time from its last answered Date plus the monotonic time that has elapsed
 * since then.
 */
#include "core/features/home/engine/server_clock.h"

#include "core/platform/clock/clock.h"

QDateTime ServerClock::now() const
{
    if (!m_lastAnswer)
        return appClock().now();
    // Example: an answer of 12:00:00 arrived at elapsed 5000 ms, so at elapsed 8000 ms this gives
    // 12:00:03.
    return m_lastAnswer->first.addMSecs((appClock().elapsed() - m_lastAnswer->second).count());
}

void ServerClock::answered(const QDateTime &serverTime)
{
    m_lastAnswer = std::make_pair(serverTime, appClock().elapsed());
}

const ValueCell<std::shared_ptr<ServerClock>> serverClockProvider{
    [](Ref &) { return std::make_shared<ServerClock>(); }};

#include "core/platform/http/exchange_time_limits.h"

#include "core/platform/clock/clock.h"
#include "core/platform/http/api_request.h"

namespace {

QString secondsText(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0) + QStringLiteral(" s");
}

} // namespace

ExchangeTimeLimits::ExchangeTimeLimits(const ApiRequest &request, ClockTimer *totalTimer,
                                       std::shared_ptr<NetworkExchangeHold> hold)
    : m_hold(std::move(hold)), m_idleLimit(request.idleTimeout),
      m_idleTimer(appClock().createTimer())
{
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer.get(), &ClockTimer::timeout, this, [this] {
        stopFor(m_heardBack ? QStringLiteral("the transfer stalled for ") + secondsText(m_idleLimit)
                            : QStringLiteral("no answer within ") + secondsText(m_idleLimit));
    });
    if (totalTimer && request.totalTimeout)
        connect(totalTimer, &ClockTimer::timeout, this, [this, limit = *request.totalTimeout] {
            stopFor(QStringLiteral("not finished within ") + secondsText(limit));
        });
    m_hold->onActivity = [this](NetworkExchangeHold::Activity activity) {
        if (activity == NetworkExchangeHold::Activity::Receiving)
            m_heardBack = true;
        restartIdle();
    };
    restartIdle();
}

// The hold may outlive the exchange: nothing of this is called from then on.
ExchangeTimeLimits::~ExchangeTimeLimits()
{
    m_hold->onActivity = nullptr;
}

void ExchangeTimeLimits::restartIdle()
{
    if (m_missedLimit.isEmpty())
        m_idleTimer->start(m_idleLimit);
}

void ExchangeTimeLimits::stopFor(QString what)
{
    if (!m_missedLimit.isEmpty() || !m_hold->stop)
        return;
    m_idleTimer->stop();
    // Said before the stop: the exchange may end within it.
    m_missedLimit = std::move(what);
    // An exchange that had already finished missed nothing (this is still there then).
    if (!m_hold->stop())
        m_missedLimit.clear();
}

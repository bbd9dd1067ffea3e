#pragma once

#include "core/platform/http/network_module.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class ClockTimer;
struct ApiRequest;

// Holds one exchange of the network module to the request's time limits, on the station's clock:
// the idle limit starts again whenever bytes move; the total limit is one timer for every hop.
// A limit that runs out stops the exchange through its hold.
class ExchangeTimeLimits final : public QObject
{
public:
    ExchangeTimeLimits(const ApiRequest &request, ClockTimer *totalTimer,
                       std::shared_ptr<NetworkExchangeHold> hold);
    ~ExchangeTimeLimits() override;

    // What a limit cut short ("no answer within 5 s"); empty when none did.
    const QString &missedLimit() const { return m_missedLimit; }

private:
    void restartIdle();
    void stopFor(QString what);

    std::shared_ptr<NetworkExchangeHold> m_hold;
    std::chrono::milliseconds m_idleLimit;
    std::unique_ptr<ClockTimer> m_idleTimer;
    bool m_heardBack = false;
    QString m_missedLimit;
};

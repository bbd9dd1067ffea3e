#include "ui_stall_probe.h"

UiStallProbe::UiStallProbe(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(1);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &UiStallProbe::onTimeout);
}

void UiStallProbe::start()
{
    m_longestGapNs = 0;
    m_sinceLast.start();
    m_timer.start();
}

void UiStallProbe::stop()
{
    onTimeout(); // a stall that is still going on counts up to now
    m_timer.stop();
}

void UiStallProbe::onTimeout()
{
    m_longestGapNs = std::max(m_longestGapNs, m_sinceLast.nsecsElapsed());
    m_sinceLast.start();
}

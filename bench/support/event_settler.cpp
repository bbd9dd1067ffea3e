#include "event_settler.h"

#include <QCoreApplication>
#include <QEventLoop>

EventSettler::EventSettler(QObject *parent) : QObject(parent)
{
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setTimerType(Qt::PreciseTimer);
    QCoreApplication::instance()->installEventFilter(this);
}

EventSettler::~EventSettler()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void EventSettler::settle(std::chrono::milliseconds quiet)
{
    QEventLoop loop;
    const auto connection = connect(&m_quietTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const quint64 before = m_events;
        m_quietTimer.start(quiet);
        ++m_windows;
        loop.exec();
        if (m_events == before)
            break;
    }
    disconnect(connection);
}

bool EventSettler::eventFilter(QObject *watched, QEvent *)
{
    // The quiet timer's own timeout is not activity.
    if (watched != &m_quietTimer)
        ++m_events;
    return false;
}

#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// Runs the UI thread's event loop until nothing has happened on it for a short quiet time: the
// way to let loopback HTTP exchanges and the work they start finish between steps of virtual
// time, without sleeping for a fixed real time.
class EventSettler final : public QObject
{
    Q_OBJECT
public:
    explicit EventSettler(QObject *parent = nullptr);
    ~EventSettler() override;

    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(2));
    quint64 deliveredEvents() const { return m_events; }
    // Quiet windows waited so far: the real time settling costs, in units of `quiet`.
    quint64 quietWindows() const { return m_windows; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer m_quietTimer;
    quint64 m_events = 0;
    quint64 m_windows = 0;
};

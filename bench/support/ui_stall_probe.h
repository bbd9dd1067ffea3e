#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// A 1 ms timer on the UI thread that remembers the longest time between two of its timeouts:
// the longest stretch in which the UI thread could not answer anything, overstated by at most
// the timer's 1 ms.
class UiStallProbe final : public QObject
{
    Q_OBJECT
public:
    explicit UiStallProbe(QObject *parent = nullptr);

    void start();
    void stop();
    // The longest gap between two timeouts since start(), in milliseconds.
    double longestGapMs() const { return m_longestGapNs / 1e6; }

private:
    void onTimeout();

    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longestGapNs = 0;
};

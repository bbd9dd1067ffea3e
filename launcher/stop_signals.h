#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask the station to stop (SIGTERM from a service manager or a desktop
// logout, SIGINT from Ctrl+C in a terminal) into a Qt signal on the event loop, so that the
// station stops as it does when its window is closed. The handler only writes the signal's number
// into a socket pair (async-signal-safe); a socket notifier reads it on the UI thread.
class StopSignals final : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    // The default actions are back, and the socket pair is closed.
    ~StopSignals() override;
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

signals:
    // `name`: "SIGTERM" or "SIGINT".
    void stopRequested(const QString &name);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

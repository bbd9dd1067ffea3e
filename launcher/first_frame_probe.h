#pragma once

#include <QObject>
#include <QSet>

// For start-up measurements: when TARV_FIRST_FRAME_PROBE is set, prints one line to stdout when
// the first widget is painted and when each window or page is first painted, with the time of
// the monotonic clock in nanoseconds ("first-paint <what> <ns>"), and at the first paint how many
// shared libraries the process has loaded ("loaded-libraries <n>"). Silent otherwise.
class FirstFrameProbe final : public QObject
{
    Q_OBJECT
public:
    static void installIfRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    void report(const QByteArray &what);
    void reportLoadedLibraries();

    bool m_anyPainted = false;
    QSet<QByteArray> m_seen;
};

#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// For start-up measurements: when TARV_FIRST_FRAME_PROBE is set, prints lines to stdout with the
// time of the monotonic clock in nanoseconds:
//   first-paint <what> <ns>        the first widget painted ("any"), each window or page first
//                                  painted (by class name)
//   first-content <ns> [<text>]    the first frame that shows what the window holds, not only
//                                  the window: stamped once the paint pass that drew the first
//                                  widget inside a window has ended and the frame has gone to the
//                                  display; then the text of the first label with text that pass
//                                  drew, if any
//   loaded-libraries <when> <n>    the shared libraries the process has mapped at "any" and at
//                                  "content"
// Silent otherwise.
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
    void reportContentFrame();
    void reportLoadedLibraries(const QByteArray &when);

    bool m_anyPainted = false;
    enum class Content
    {
        NotPainted,
        InThisPass,
        Reported
    } m_content = Content::NotPainted;
    QString m_contentText;
    QSet<QByteArray> m_seen;
};

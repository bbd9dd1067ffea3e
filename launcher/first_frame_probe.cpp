#include "first_frame_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

long long monotonicNanoseconds()
{
    // steady_clock is CLOCK_MONOTONIC here: comparable with the clock of the measuring process.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<long long>(std::chrono::nanoseconds(now).count());
}

} // namespace

void FirstFrameProbe::installIfRequested()
{
    if (!qEnvironmentVariableIsSet("TARV_FIRST_FRAME_PROBE"))
        return;
    auto *application = QCoreApplication::instance();
    application->installEventFilter(new FirstFrameProbe(application));
}

bool FirstFrameProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    if (!m_anyPainted) {
        m_anyPainted = true;
        report("any");
        reportLoadedLibraries("any");
    }
    const auto *widget = static_cast<QWidget *>(watched);
    const QByteArray className = watched->metaObject()->className();
    const bool isPage = className.endsWith("Page");
    if ((isPage || widget->isWindow()) && !m_seen.contains(className)) {
        m_seen.insert(className);
        report(className);
    }
    if (m_content == Content::NotPainted && !widget->isWindow()) {
        m_content = Content::InThisPass;
        // The frame goes to the display when this paint pass ends; the event loop runs this after.
        QMetaObject::invokeMethod(this, &FirstFrameProbe::reportContentFrame, Qt::QueuedConnection);
    }
    const auto *label = qobject_cast<const QLabel *>(watched);
    if (m_content == Content::InThisPass && m_contentText.isEmpty() && label)
        m_contentText = label->text().simplified();
    return false;
}

void FirstFrameProbe::reportLoadedLibraries(const QByteArray &when)
{
    // Each shared object the process has mapped, counted once however many mappings it has.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    QSet<QByteArray> libraries;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.indexOf(".so", path) >= 0)
            libraries.insert(line.mid(path));
    }
    std::printf("loaded-libraries %s %lld\n", when.constData(),
                static_cast<long long>(libraries.size()));
    std::fflush(stdout);
}

void FirstFrameProbe::report(const QByteArray &what)
{
    std::printf("first-paint %s %lld\n", what.constData(), monotonicNanoseconds());
    std::fflush(stdout);
}

void FirstFrameProbe::reportContentFrame()
{
    m_content = Content::Reported;
    std::printf("first-content %lld %s\n", monotonicNanoseconds(),
                m_contentText.toUtf8().constData());
    std::fflush(stdout);
    reportLoadedLibraries("content");
}

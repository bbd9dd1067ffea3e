#include "first_frame_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <cstdio>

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
        reportLoadedLibraries();
    }
    const QByteArray className = watched->metaObject()->className();
    const bool isPage = className.endsWith("Page");
    if ((isPage || static_cast<QWidget *>(watched)->isWindow()) && !m_seen.contains(className)) {
        m_seen.insert(className);
        report(className);
    }
    return false;
}

void FirstFrameProbe::reportLoadedLibraries()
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
    std::printf("loaded-libraries %lld\n", static_cast<long long>(libraries.size()));
    std::fflush(stdout);
}

void FirstFrameProbe::report(const QByteArray &what)
{
    // steady_clock is CLOCK_MONOTONIC here: comparable with the clock of the measuring process.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("first-paint %s %lld\n", what.constData(),
                static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
}

#include "job_log_watch.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

JobLogWatch::JobLogWatch(QString path, QObject *parent) : QObject(parent), m_path(std::move(path))
{
    m_watcher.addPath(m_path);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &JobLogWatch::changed);
}

qint64 JobLogWatch::completedJobs() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count('\n');
}

std::optional<std::chrono::steady_clock::time_point>
JobLogWatch::waitForJobs(qint64 count, std::chrono::milliseconds limit)
{
    if (completedJobs() >= count)
        return std::chrono::steady_clock::now();
    QEventLoop loop;
    std::optional<std::chrono::steady_clock::time_point> seen;
    const auto check = [&] {
        if (!seen && completedJobs() >= count) {
            seen = std::chrono::steady_clock::now();
            loop.quit();
        }
    };
    connect(this, &JobLogWatch::changed, &loop, check);
    // inotify can merge events; a slow look now and then makes sure nothing is missed.
    QTimer backstop;
    connect(&backstop, &QTimer::timeout, &loop, check);
    backstop.start(200);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return seen;
}

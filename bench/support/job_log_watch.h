#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The virtual printer's job log (one line per document it completed), watched for new lines so
// the moment a job reaches paper is seen without polling.
class JobLogWatch final : public QObject
{
    Q_OBJECT
public:
    explicit JobLogWatch(QString path, QObject *parent = nullptr);

    qint64 completedJobs() const;
    // Runs the event loop until the log holds `count` jobs; the steady-clock moment the last one
    // was seen, or nothing when `limit` passed first.
    std::optional<std::chrono::steady_clock::time_point>
    waitForJobs(qint64 count, std::chrono::milliseconds limit);

signals:
    void changed();

private:
    QString m_path;
    QFileSystemWatcher m_watcher;
};

#include "process_figures.h"

#include "bench_check.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <malloc.h>
#include <unistd.h>

namespace {

QString procPath(qint64 pid, const char *file)
{
    return pid == 0 ? QStringLiteral("/proc/self/%1").arg(QLatin1String(file))
                    : QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file));
}

QString processName(qint64 pid)
{
    return pid == 0 ? QStringLiteral("this process") : QStringLiteral("process %1").arg(pid);
}

QByteArray readProcFile(qint64 pid, const char *file)
{
    QFile proc(procPath(pid, file));
    require(proc.open(QIODevice::ReadOnly),
            QStringLiteral("%1 is gone: cannot read %2").arg(processName(pid), proc.fileName()));
    return proc.readAll();
}

// The fields of /proc/PID/stat after the command name, which may hold spaces: they are counted
// from after its closing ')'. The first is the state.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = readProcFile(pid, "stat");
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

// The sum of the named "Name: value kB" fields; each must be there at least once (a zombie's
// status has no memory fields).
qint64 fieldSum(qint64 pid, const char *file, const QList<QByteArray> &names)
{
    process_figures::requireAlive(pid, processName(pid));
    const QByteArray text = readProcFile(pid, file);
    qint64 sum = 0;
    QSet<QByteArray> found;
    for (const QByteArray &line : text.split('\n')) {
        for (const QByteArray &name : names) {
            if (line.startsWith(QByteArray(name + ':'))) {
                sum += line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
                found.insert(name);
            }
        }
    }
    require(found.size() == names.size(),
            QStringLiteral("%1 has no %2 in %3 (it is exiting)")
                .arg(processName(pid), QString::fromLatin1(names.join('+')), procPath(pid, file)));
    return sum;
}

} // namespace

namespace process_figures {

void requireAlive(qint64 pid, const QString &what)
{
    require(pid >= 0, QStringLiteral("%1 never started").arg(what));
    const QList<QByteArray> fields = statFields(pid);
    const QByteArray state = fields.value(0);
    require(state != "Z" && state != "X", QStringLiteral("%1 (pid %2) has exited (state %3)")
                                              .arg(what)
                                              .arg(pid)
                                              .arg(QString::fromLatin1(state)));
}

qint64 privateKiB(qint64 pid)
{
    return fieldSum(pid, "smaps_rollup", {"Private_Clean", "Private_Dirty"});
}

qint64 residentKiB(qint64 pid)
{
    return fieldSum(pid, "status", {"VmRSS"});
}

qint64 anonymousResidentKiB(qint64 pid)
{
    return fieldSum(pid, "status", {"RssAnon"});
}

qint64 fileResidentKiB(qint64 pid)
{
    return fieldSum(pid, "status", {"RssFile"});
}

qint64 peakResidentKiB(qint64 pid)
{
    return fieldSum(pid, "status", {"VmHWM"});
}

bool resetPeak(qint64 pid)
{
    QFile file(procPath(pid, "clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

qint64 heapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

double cpuSeconds(qint64 pid)
{
    requireAlive(pid, processName(pid));
    const QList<QByteArray> fields = statFields(pid);
    require(fields.size() >= 13,
            QStringLiteral("%1: unreadable %2").arg(processName(pid), procPath(pid, "stat")));
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble(); // utime, stime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

QHash<qint64, ThreadCounters> threadCounters(qint64 pid)
{
    requireAlive(pid, processName(pid));
    QHash<qint64, ThreadCounters> threads;
    const QString tasks = procPath(pid, "task");
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + u'/' + tid + QStringLiteral("/schedstat"));
        QFile comm(tasks + u'/' + tid + QStringLiteral("/comm"));
        if (!schedstat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue; // ended in between
        // "time on the CPU (ns) time waiting to run (ns) times run"
        const QList<QByteArray> fields = schedstat.readAll().trimmed().split(' ');
        if (fields.size() < 3)
            continue;
        threads.insert(tid.toLongLong(), {QString::fromUtf8(comm.readAll().trimmed()),
                                          fields.at(0).toLongLong(), fields.at(2).toLongLong()});
    }
    return threads;
}

QStringList mappedFiles(qint64 pid)
{
    QSet<QString> files;
    for (const QByteArray &line : readProcFile(pid, "maps").split('\n')) {
        // address perms offset device inode path: a path begins at the first '/'.
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0)
            files.insert(QString::fromUtf8(line.mid(slash)));
    }
    return QStringList(files.begin(), files.end());
}

qint64 sharedKiBOfFiles(qint64 pid, const QStringList &files)
{
    requireAlive(pid, processName(pid));
    const QSet<QString> wanted(files.begin(), files.end());
    qint64 sum = 0;
    bool counting = false;
    static const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ "));
    for (const QByteArray &line : readProcFile(pid, "smaps").split('\n')) {
        // A mapping's header ("7f..-7f.. r-xp 0 08:01 1234 /usr/lib/..."), then its fields
        // ("Shared_Clean:   12 kB").
        if (header.match(QString::fromLatin1(line.left(40))).hasMatch()) {
            const qsizetype slash = line.indexOf('/');
            counting = slash > 0 && wanted.contains(QString::fromUtf8(line.mid(slash)));
        } else if (counting &&
                   (line.startsWith("Shared_Clean:") || line.startsWith("Shared_Dirty:"))) {
            sum += line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return sum;
}

} // namespace process_figures

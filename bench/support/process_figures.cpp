#include "process_figures.h"

#include <QFile>
#include <QList>
#include <QString>

#include <malloc.h>
#include <unistd.h>

namespace {

QString procPath(qint64 pid, const char *file)
{
    return pid == 0 ? QStringLiteral("/proc/self/%1").arg(QLatin1String(file))
                    : QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file));
}

qint64 statusField(qint64 pid, const QByteArray &name)
{
    QFile file(procPath(pid, "status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(QByteArray(name + ':')))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 fieldSum(const QString &path, const QList<QByteArray> &names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 sum = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        for (const QByteArray &name : names) {
            if (line.startsWith(QByteArray(name + ':')))
                sum += line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return sum;
}

} // namespace

namespace process_figures {

qint64 privateKiB(qint64 pid)
{
    return fieldSum(procPath(pid, "smaps_rollup"), {"Private_Clean", "Private_Dirty"});
}

qint64 residentKiB(qint64 pid)
{
    return statusField(pid, "VmRSS");
}

qint64 anonymousResidentKiB(qint64 pid)
{
    return statusField(pid, "RssAnon");
}

qint64 fileResidentKiB(qint64 pid)
{
    return statusField(pid, "RssFile");
}

qint64 peakResidentKiB(qint64 pid)
{
    return statusField(pid, "VmHWM");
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
    QFile file(procPath(pid, "stat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The command name may hold spaces: the fields are counted from after its closing ')'.
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble(); // utime, stime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

} // namespace process_figures

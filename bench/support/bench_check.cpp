#include "bench_check.h"

#include "figures_output.h"

#include <QFile>

#include <linux/magic.h>
#include <sys/vfs.h>

BenchFailure::BenchFailure(const QString &message) : std::runtime_error(message.toStdString()) {}

void require(bool holds, const QString &message)
{
    if (!holds)
        throw BenchFailure(message);
}

int runBench(const QString &name, const std::function<int()> &body)
{
    try {
        return body();
    } catch (const BenchFailure &failure) {
        printNote(name + QStringLiteral(": FAILED: ") + QString::fromStdString(failure.what()));
        return 1;
    }
}

void requireOnDisk(const QString &folder)
{
    struct statfs fileSystem
    {
    };
    require(statfs(QFile::encodeName(folder).constData(), &fileSystem) == 0,
            QStringLiteral("cannot read the file system of %1").arg(folder));
    require(fileSystem.f_type != TMPFS_MAGIC,
            QStringLiteral("%1 is on a memory file system (tmpfs): durable writes cost nothing "
                           "there; set TMPDIR to a folder on a disk")
                .arg(folder));
}

#include "unwritable_files.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool setImmutable(const QString &path, bool immutable)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

} // namespace

UnwritableFiles::UnwritableFiles(QStringList paths) : m_paths(std::move(paths))
{
    m_made = true;
    for (const QString &path : std::as_const(m_paths))
        m_made = setImmutable(path, true) && m_made;
    if (!m_made)
        restore();
}

UnwritableFiles::~UnwritableFiles()
{
    restore();
}

void UnwritableFiles::restore()
{
    for (const QString &path : std::as_const(m_paths))
        setImmutable(path, false);
    m_made = false;
}

#pragma once

#include <QStringList>

// Makes files and folders refuse every write, even through descriptors already open, as a disk
// gone read-only does; restores them when it goes. Uses the file system's immutable flag, which
// only a privileged user may set: `made()` is false where it could not be had, and the test skips.
class UnwritableFiles final
{
public:
    explicit UnwritableFiles(QStringList paths);
    ~UnwritableFiles();
    UnwritableFiles(const UnwritableFiles &) = delete;
    UnwritableFiles &operator=(const UnwritableFiles &) = delete;

    bool made() const { return m_made; }
    // Writable again before the end of the test.
    void restore();

private:
    QStringList m_paths;
    bool m_made = false;
};

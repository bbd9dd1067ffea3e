#include "core/platform/storage/disk_writer.h"

std::shared_ptr<DiskWriter> DiskWriter::shared()
{
    // Asked for and let go on the UI thread only.
    static std::weak_ptr<DiskWriter> current;
    std::shared_ptr<DiskWriter> writer = current.lock();
    if (!writer) {
        writer = std::make_shared<DiskWriter>();
        current = writer;
    }
    return writer;
}

DiskWriter::DiskWriter()
{
    // One thread that never expires: an SQLite connection belongs to the thread that opened it,
    // and one thread keeps the jobs in the order they came.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
}

DiskWriter::~DiskWriter()
{
    m_thread.waitForDone();
}

void DiskWriter::post(std::function<void()> job)
{
    m_thread.start(std::move(job));
}

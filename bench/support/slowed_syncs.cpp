#include "slowed_syncs.h"

#include <atomic>

#include <dlfcn.h>

std::optional<SlowedSyncs> slowedSyncs()
{
    const auto *calls = static_cast<std::atomic<long> *>(dlsym(RTLD_DEFAULT, "slowFsyncCalls"));
    const auto *onMainThread =
        static_cast<std::atomic<long> *>(dlsym(RTLD_DEFAULT, "slowFsyncMainThreadCalls"));
    if (!calls || !onMainThread)
        return std::nullopt;
    return SlowedSyncs{calls->load(), onMainThread->load()};
}

QString stallFigurePrefix(const QString &name)
{
    return slowedSyncs() ? name + QStringLiteral(".slow_fsync") : name;
}

#pragma once

#include <QString>

#include <optional>

// The counters of the slow-sync library (bench/slow_fsync.cpp) when it is preloaded into this
// process: how many fsync/fdatasync/sync_file_range calls it slowed by 50 ms, and how many of
// them the main (UI) thread made.
struct SlowedSyncs
{
    long calls = 0;
    long onMainThread = 0;
};

// Nothing when the library is not loaded.
std::optional<SlowedSyncs> slowedSyncs();

// The prefix a stall benchmark gives its figures: `name`, or `name`.slow_fsync while the
// slow-sync library is loaded.
QString stallFigurePrefix(const QString &name);

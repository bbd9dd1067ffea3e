#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// A benchmark's figure means something only if what it measures was there and did the work:
// the process was alive at each sample, the print reached the printer, the fetch admitted the
// reports. When that does not hold, the benchmark stops with a message and a non-zero exit
// status instead of printing a figure that measures nothing.
class BenchFailure final : public std::runtime_error
{
public:
    explicit BenchFailure(const QString &message);
};

// Throws BenchFailure with `message` unless `holds`.
void require(bool holds, const QString &message);

// Runs a benchmark's body and returns its exit status; a BenchFailure thrown from it ends it with
// "<name>: FAILED: <message>" on stderr and status 1, after the body's objects (and the programs
// they started) are gone.
int runBench(const QString &name, const std::function<int()> &body);

// Throws BenchFailure when `folder` lies on a memory file system (tmpfs), where fsync costs
// nothing: a figure of durable writes must be taken on a disk.
void requireOnDisk(const QString &folder);

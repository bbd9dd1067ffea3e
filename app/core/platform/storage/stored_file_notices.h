#pragma once

#include "core/platform/cells/cells.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

// The station's own files that the operator must hear about when they fail it.
enum class StoredFile
{
    state,
    log,
    settings,
};

enum class StoredFileProblem
{
    // Changes cannot be written; they wait in memory and are tried again.
    unwritable,
    // Written by a newer version of the program: left as it is.
    newer,
    // Damaged: moved aside and a fresh one started.
    movedAside,
};

// A problem with one of the station's files, shown on screen for as long as it lasts (or, for a
// file moved aside, until the operator acknowledges it), beside the log record and the error
// report.
struct StoredFileNotice
{
    StoredFile file;
    StoredFileProblem problem;
    // What the operator needs to act: the error, or where the damaged file went.
    QString detail;

    bool operator==(const StoredFileNotice &other) const = default;
};

extern const ValueCell<QList<StoredFileNotice>> storedFileNoticesProvider;

// Shows the notice in place of an earlier one of the same file and problem.
void raiseStoredFileNotice(Ref &ref, const StoredFileNotice &notice);
void clearStoredFileNotice(Ref &ref, StoredFile file, StoredFileProblem problem);

// A notice of something that happened once (a file moved aside) rather than of a condition that
// lasts. It stays until the operator acknowledges it, across restarts too: the notices not yet
// acknowledged are kept in the preference store.
bool isOneOff(const StoredFileNotice &notice);
// The operator has read a one-off notice: it goes, for good.
void acknowledgeStoredFileNotice(Ref &ref, const StoredFileNotice &notice);
// Shows again the one-off notices that were not acknowledged when the station last stopped.
QCoro::Task<void> restoreStoredFileNotices(Ref ref);

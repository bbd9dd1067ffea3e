#pragma once

#include "core/platform/cells/cells.h"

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
// file moved aside, for the rest of the run), beside the log record and the error report.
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

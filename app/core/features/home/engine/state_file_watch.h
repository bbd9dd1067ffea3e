#pragma once

#include "core/platform/cells/ref.h"
#include "core/platform/storage/stored_file_notices.h"

class PrintLedger;

// One of the station's files fails it: a lasting notice, and a problem of the station's health
// (the log, one error report, the heartbeat) until cleared.
void reportStoredFileProblem(Ref ref, const StoredFileNotice &notice, const QString &logText);
// The file's problem is over: its notice goes and the health logs `logText`.
void clearStoredFileProblem(Ref ref, StoredFile file, StoredFileProblem problem,
                            const QString &logText);

// Watches the state file, from before it is opened: a notice while it cannot be used or while
// changes wait in memory for it, gone once the file has taken them all.
void watchStateFile(Ref ref, PrintLedger &ledger);
// Tells what the opening of the state file found: a migration in the log, a newer or damaged file
// as a problem.
void tellStateFileOpening(Ref ref, PrintLedger &ledger);

#pragma once

#include "core/platform/cells/ref.h"
#include "core/platform/storage/stored_file_notices.h"

class PrintLedger;

// Tells the operator (a lasting notice), the log and error reporting when one of the station's
// files fails it.
void reportStoredFileProblem(Ref ref, const StoredFileNotice &notice, const QString &logText);

// Watches the state file, from before it is opened: a notice while it cannot be used or while
// changes wait in memory for it, gone once the file has taken them all.
void watchStateFile(Ref ref, PrintLedger &ledger);
// Tells what the opening of the state file found: a migration in the log, a newer or damaged file
// as a problem.
void tellStateFileOpening(Ref ref, PrintLedger &ledger);

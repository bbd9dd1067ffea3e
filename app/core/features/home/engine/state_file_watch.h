#pragma once

#include "core/platform/cells/ref.h"
#include "core/platform/storage/stored_file_notices.h"

class PrintLedger;

// Tells the operator (a lasting notice), the log and error reporting when one of the station's
// files fails it.
void reportStoredFileProblem(Ref ref, const StoredFileNotice &notice, const QString &logText);

// Tells what the opening of the state file found (a migration in the log; a newer or damaged
// file as a problem) and watches its writes: a notice while changes wait in memory, gone once
// the file has taken them all.
void watchStateFile(Ref ref, PrintLedger &ledger);

#pragma once

#include "platform/cells/ref.h"
#include "platform/storage/stored_file_notices.h"

class PrintLedger;

// Tells the operator (a lasting notice), the log and error reporting when one of the station's
// files fails it.
void reportStoredFileProblem(Ref ref, const StoredFileNotice &notice, const QString &logText);

// Watches the state file's writes for the run: a notice while changes wait in memory, gone once
// the file has taken them all.
void watchStateFile(Ref ref, PrintLedger &ledger);

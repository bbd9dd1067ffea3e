#pragma once

#include <QCoro/QCoroTask>

#include <memory>

class PrintLedger;

// Earlier versions kept the ids admitted in the last two hours in the settings file, where a
// state file of a newer version could not stop them, and a report skipped that way was never
// printed. The state file is now the one memory of the reports the station knows: the ids the
// settings file still lists are moved into it (as settled: an earlier run took them), and the
// entry leaves the settings file once the state file has them. Nothing moves while the state file
// cannot keep them; the entry then stays for a later start.
QCoro::Task<void> migrateRecentReportIds(std::shared_ptr<PrintLedger> ledger);

/*
 * Turns trouble with the stored files into a stored-file notice and a station health problem, both
 * at once. The health problem is keyed by the file's cause and the kind of problem as text. A
 * report and its clear must pass the same file and kind, because the health finds the problem to
 * end by that pair. The state file's opening is told once, from what the ledger hands over. Its
 * later writes are watched through a callback that reports a failed write and clears on a
 * successful one.
 */
#include "core/features/home/engine/state_file_watch.h"

#include "core/features/home/data/print_ledger.h"
#include "core/features/home/data/state_file_schema.h"
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/station_health.h"
#include "core/platform/logging/logger.h"
#include "core/platform/storage/sqlite_schema.h"

#include <QDebug>

namespace {

HealthCause causeOf(StoredFile file)
{
    switch (file) {
    case StoredFile::state:
        return HealthCause::stateFile;
    case StoredFile::settings:
        return HealthCause::settingsFile;
    case StoredFile::log:
        break;
    }
    // The log file, and any value the switch does not name, map to the log file's cause.
    return HealthCause::logFile;
}

// One problem of the health for each file and kind of problem.
QString subjectOf(StoredFileProblem problem)
{
    // Uses the kind's enum value as a number, so two problems of one file stay apart in the
    // health.
    return QString::number(int(problem));
}

} // namespace

void reportStoredFileProblem(Ref ref, const StoredFileNotice &notice, const QString &logText)
{
    // A log that cannot hold the line leaves the console and the error report to carry it.
    if (notice.file == StoredFile::log)
        qWarning().noquote() << logText;
    raiseStoredFileNotice(ref, notice);
    HealthProblem problem = healthProblem(causeOf(notice.file), subjectOf(notice.problem), logText);
    // A damaged file is moved aside and a fresh one started: it happened once and is over.
    problem.oneOff = notice.problem == StoredFileProblem::movedAside;
    // begin ignores a cause and subject already under way, so repeated failed writes raise a
    // single problem.
    ref.read(stationHealthProvider)->begin(problem);
}

void clearStoredFileProblem(Ref ref, StoredFile file, StoredFileProblem problem,
                            const QString &logText)
{
    clearStoredFileNotice(ref, file, problem);
    ref.read(stationHealthProvider)->end(causeOf(file), subjectOf(problem), logText);
}

void tellStateFileOpening(Ref ref, PrintLedger &ledger)
{
    if (const auto from = ledger.takeMigratedFrom())
        Logger(ref.read(logProvider))
            .info(QStringLiteral("The state file was brought from version %1 to version %2")
                      .arg(*from)
                      .arg(stateFileSchema().current()));
    if (const auto problem = ledger.takeOpeningProblem()) {
        const QString text =
            problem->problem == StoredFileProblem::newer
                ? QStringLiteral("The state file %1 was written by a newer version of the program: "
                                 "it is left as it is and no report is printed")
                : QStringLiteral("The state file was damaged: it was moved aside to %1 and a new "
                                 "one started");
        // The notice's detail fills %1 of whichever text was chosen.
        reportStoredFileProblem(ref, *problem, text.arg(problem->detail));
    }
}

void watchStateFile(Ref ref, PrintLedger &ledger)
{
    ledger.watchWrites([ref](const QString &error) mutable {
        // An empty error means a write went through; for the health, clearing does nothing when no
        // problem is under way.
        if (error.isEmpty()) {
            clearStoredFileProblem(ref, StoredFile::state, StoredFileProblem::unwritable,
                                   QStringLiteral("The state file takes writes again: the reports "
                                                  "held for it are printed"));
            return;
        }
        reportStoredFileProblem(
            ref, {StoredFile::state, StoredFileProblem::unwritable, error},
            QStringLiteral("The state file cannot be written, so no report is printed until it "
                           "can be (a stop would lose it or print it twice): ") +
                error);
    });
}

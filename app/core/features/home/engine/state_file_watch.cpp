#include "core/features/home/engine/state_file_watch.h"

#include "core/features/home/data/print_ledger.h"
#include "core/features/home/data/state_file_schema.h"
#include "core/features/home/domain/home_cells.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/error_reporting/stack_trace.h"
#include "core/platform/logging/logger.h"
#include "core/platform/storage/sqlite_schema.h"
#include "core/utils/sentry_helper.h"

#include <QDebug>

namespace {

QCoro::Task<void> sendErrorReport(QString message)
{
    auto helper = SentryHelper::instance();
    co_await helper->sendError(std::make_exception_ptr(std::runtime_error(message.toStdString())),
                               StackTrace::current());
}

} // namespace

void reportStoredFileProblem(Ref ref, const StoredFileNotice &notice, const QString &logText)
{
    Logger(ref.read(logProvider)).error(logText);
    // A log that cannot hold the line leaves the console and the error report to carry it.
    if (notice.file == StoredFile::log)
        qWarning().noquote() << logText;
    unawaited(sendErrorReport(logText), "reporting a problem of the station's files");
    raiseStoredFileNotice(ref, notice);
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
        reportStoredFileProblem(ref, *problem, text.arg(problem->detail));
    }
}

void watchStateFile(Ref ref, PrintLedger &ledger)
{
    ledger.watchWrites([ref](const QString &error) mutable {
        if (error.isEmpty()) {
            clearStoredFileNotice(ref, StoredFile::state, StoredFileProblem::unwritable);
            Logger(ref.read(logProvider))
                .info(QStringLiteral("The state file takes writes again: the reports held for it "
                                     "are printed"));
            return;
        }
        reportStoredFileProblem(
            ref, {StoredFile::state, StoredFileProblem::unwritable, error},
            QStringLiteral("The state file cannot be written, so no report is printed until it "
                           "can be (a stop would lose it or print it twice): ") +
                error);
    });
}

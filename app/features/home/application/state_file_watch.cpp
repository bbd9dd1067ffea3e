#include "features/home/application/state_file_watch.h"

#include "features/home/data/print_ledger.h"
#include "features/home/domain/home_cells.h"
#include "platform/async/unawaited.h"
#include "platform/error_reporting/stack_trace.h"
#include "platform/logging/logger.h"
#include "utils/sentry_helper.h"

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
    unawaited(sendErrorReport(logText), "reporting a problem of the station's files");
    raiseStoredFileNotice(ref, notice);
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

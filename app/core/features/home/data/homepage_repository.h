#pragma once

#include "core/features/home/data/downloaded_pdf.h"
#include "core/features/home/data/skipped_report_entry.h"
#include "core/features/home/domain/print_settings.h"
#include "core/features/home/domain/report_model.h"
#include "core/platform/cells/cells.h"
#include "core/platform/error_reporting/reported_failure.h"
#include "core/platform/error_reporting/stack_trace.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class SentryHelper;

// A server call that got an answer the station cannot use. A lost sign-in is SignInLost instead.
class RequestFailedError final : public std::runtime_error, public ReportedFailure
{
public:
    // The text form is "Exception: " followed by the message; error reports show `reportedText`
    // where it is given (the route and status of an answer, say).
    explicit RequestFailedError(const QString &message, QString reportedText = {});
};

// What one fetch of the latest services brought.
struct FetchedReports
{
    // In server order; none when no usable answer came, so callers can tell it from an empty one.
    std::optional<QList<Report>> reports;
    // Why no usable answer came, in words for the screen, and the failure itself with where it
    // was caught, for the error report of the station's health (one for a stretch of failures).
    QString failure;
    std::exception_ptr error;
    StackTrace stackTrace;
    // The answer was larger than the list limit (MAX_LIST_BYTES).
    bool overListLimit = false;
    // One line for each entry of the answer that could not be read and was left out.
    QStringList skippedEntries;
    // The server's clock when it answered (its Date header), when it said.
    std::optional<QDateTime> serverTime;
};

// A report's PDF as the server answered, whatever the status. The body lies in its file until
// the last copy of the answer is gone.
struct PdfAnswer
{
    int status = 0;
    std::shared_ptr<DownloadedPdf> body;
};

// The home screen's access to the server and to the stored printing parameters. Server failures
// are reported here and turned into "nothing"; only a lost sign-in is passed up.
class HomePageRepository final
{
public:
    static constexpr std::chrono::seconds pdfTimeLimit{60};

    explicit HomePageRepository(std::shared_ptr<SentryHelper> sentryHelper);

    // The services completed since `datetime`. A failure is described and handed back for the
    // station's health to report; an entry that cannot be read is left out, and reported once
    // for as long as this repository lives.
    // Throws only SignInLost, when the server answers 401.
    QCoro::Task<FetchedReports> fetchReports(QString datetime);
    // The answer for a PDF address, within pdfTimeLimit, its body written into a file as it
    // arrives; none on any failure (reported), and then no file is left behind.
    QCoro::Task<std::optional<PdfAnswer>> getPdf(QString address);

    // Each the stored text or its default.
    QCoro::Task<PrintingParameters> getSavedPrintingParameters();
    // The same as a list: top, bottom, left, right, scale.
    QCoro::Task<QStringList> getPrintingParameters();
    QCoro::Task<QString> getDelay();
    QCoro::Task<std::optional<QString>> getPrinterUrl();
    QCoro::Task<void> savePrintingParameters(PrintingChoices choices);
    QCoro::Task<void> savePrinterUrl(QString url);
    // Stores the service flag; whether the store took it.
    QCoro::Task<bool> startService();
    QCoro::Task<std::optional<bool>> getServiceStatus();
    // The language switch's flags under "language_bool"; none when nothing is stored.
    QCoro::Task<void> addLanguageBool(QList<bool> flags);
    QCoro::Task<std::optional<QList<bool>>> getLanguageBool();

private:
    // Enough for every distinct bad entry of weeks of answers; past it the memory starts afresh.
    static constexpr qsizetype maxRememberedSkippedEntries = 1000;

    QCoro::Task<void> reportSkippedEntries(QList<SkippedReportEntry> entries);

    std::shared_ptr<SentryHelper> m_sentryHelper;
    QSet<QString> m_reportedSkippedEntries;
};

extern const ObjectCell<HomePageRepository> homePageRepositoryProvider;

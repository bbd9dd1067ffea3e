#pragma once

#include "features/home/data/homepage_repository.h"
#include "features/home/data/print_ledger.h"
#include "features/home/domain/print_settings.h"
#include "features/home/domain/report_model.h"
#include "utils/service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ClockTimer;
class Logger;

// The print service's rules: which window to fetch, when to admit a batch, how each new report
// goes from the server to paper, and what the settings cells hold. Reaches its repository and
// every cell through its own cell handle; its coroutines keep it alive.
class HomePageService final : public Service, public std::enable_shared_from_this<HomePageService>
{
public:
    static constexpr std::chrono::seconds printTimeLimit{20};
    static constexpr std::chrono::seconds finishingPause{1};
    static constexpr double defaultDelayMinutes = 10;
    static constexpr double defaultScalePercent = 100;

    explicit HomePageService(Ref ref);

    // Asks for the services completed since the last answered fetch (or 90 s back), waits the
    // operator's delay and returns the reports never admitted before. Throws only SignInLost.
    QCoro::Task<QList<Report>> fetchReports();

    // Each report in turn: download, print, record the outcome in its printed mark, and settle
    // it or schedule its next try.
    QCoro::Task<void> printReports(QList<Report> reports);
    // A print of one listed report; a failure leaves its mark as it was. Cancels the report's
    // pending tries. Never throws.
    QCoro::Task<void> printReport(Report report);

    // Once per run, before its first poll: the account's watermark and the reports a previous
    // run took on and did not settle (printed when due, before the first poll's new batch).
    QCoro::Task<void> resumeRun();
    // The run under way: a tick that began in another one outlived its sign-in and stops.
    quint64 currentRun() const { return m_run; }
    // The run ends (a logout): ticks, delays and tries under way admit and print nothing more.
    // An operator's logout forgets the account's watermark and unsettled reports; a lost
    // sign-in keeps them for the next sign-in of the same account.
    QCoro::Task<void> endRun(bool forgetPending);
    // The automatic tries after nothing came out, counted from the failed attempt.
    static const QList<std::chrono::minutes> retryDelays;
    // How far back the first fetch of a run reaches at most (configuration key CATCH_UP_HOURS).
    static std::chrono::hours catchUpLimit();
    // How long a report waits for a printer that cannot print before it counts as not printed
    // (configuration key PRINTER_WAIT_MINUTES).
    static std::chrono::minutes printerWaitLimit();
    static constexpr std::chrono::seconds holdLookInterval{1};
    QCoro::Task<std::optional<PdfAnswer>> getPdf(QString url, QString top, QString bottom,
                                                 QString right, QString left, QString scale,
                                                 QString type);
    // Whether the report counts as printed. Never throws.
    QCoro::Task<bool> printPdf(std::optional<PdfAnswer> answer);
    QCoro::Task<void> _handlePrintCase();
    void _toggleAnimation(bool on);
    void _updateReportBool(const Report &report, bool printed);

    QCoro::Task<void> savePrintingParameters(QString top, QString bottom, QString left,
                                             QString right, QString printerUrl, QString delay,
                                             QString scale, int reportTypeIndex);
    QCoro::Task<void> savePrinterUrl(QString url);
    // Loads the stored settings into their cells.
    QCoro::Task<void> getUserInfo();
    // The stored top margin, or its default.
    QCoro::Task<QString> getSavedTopMargin();
    QCoro::Task<void> startService();
    // The language switch's flags, stored and read back.
    QCoro::Task<void> addLanguageBool(QList<bool> flags);
    QCoro::Task<std::optional<QList<bool>>> getLanguageBool();

private:
    // Counts one print under way for isPrintingBoolProvider while it lives.
    class PrintUnderWay;
    class PrintOfReport;
    struct PdfPrintResult
    {
        bool printed = false;
        // A job that should not print could not be cancelled: it may still come out.
        bool mayStillPrint = false;
        // Counted as printed at the limit while the printer still works on it.
        bool stillUnderWay = false;
        // Waiting behind other jobs at the limit: followed, its mark stays empty meanwhile.
        bool queued = false;
    };
    // Follows a job counted as printed at the limit until it ends; one that ends without
    // printing turns the mark to ✗ and goes to the automatic tries.
    QCoro::Task<void> followToItsEnd(UnsettledReport entry, PrintJob job, quint64 run);
    // Often enough that the mark turns as the job ends.
    static constexpr std::chrono::seconds followInterval{1};
    static constexpr std::chrono::hours longestFollow{2};
    // The verdict is handed to `onVerdict` as soon as it is known, before the closing pause.
    // A run's own prints (with `onSubmitted`) leave a job waiting its turn in the queue.
    QCoro::Task<PdfPrintResult> printPdfJudged(
        std::optional<PdfAnswer> answer, std::function<void(const PrintJob &)> onSubmitted = {},
        std::function<void(const PdfPrintResult &)> onVerdict = {}, QString documentName = {});
    // The name the print system keeps with a report's document, to find its job after a stop.
    static QString documentNameOf(const Report &report);
    // The job of the report the print system took before a stop that came before its answer.
    QCoro::Task<std::optional<PrintJob>> jobTakenBeforeTheStop(Report report, QString printerUrl);
    void conclude(const UnsettledReport &entry, const PdfPrintResult &result, quint64 run);
    // Whether a job a run before a stop sent for the report came out (followed up to the limit;
    // one still printing then counts as printed and is followed on).
    QCoro::Task<PdfPrintResult> jobOfEarlierRunCameOut(Report report, PrintJob job);
    // Settles a report whose job could not be cancelled, with no automatic try.
    void settleMayStillPrint(const Report &report);
    void settleManual(const QString &id, bool printed);

    // A wall clock set back since the last fetch moves the fetch window back with it.
    void followWallClockStep(const QDateTime &wallNow, std::chrono::milliseconds elapsedNow);
    QCoro::Task<PrintSettings> readPrintSettings();
    QCoro::Task<void> beginRun();
    // A first run's promise starts with the saved settings: the account's watermark, when it has
    // none yet, is where the first poll would ask from, so a stop before that poll's answer
    // catches up from there.
    QCoro::Task<void> keepWindowFromSave();
    // Records the reports of the answer that are new to the station; `known` are those the state
    // file knew before.
    void takeOn(const QList<Report> &answer, const QSet<QString> &known, const QDateTime &reference,
                const QDateTime &dueAt);
    // One automatic attempt for each report, in order; what failed goes to its next try.
    QCoro::Task<void> printTakenOn(QList<UnsettledReport> entries, quint64 run);
    void settleOrRetry(const UnsettledReport &entry, bool printed);
    // Waits while the printer cannot print, or while reports taken on earlier wait before this
    // one; the rest of its batch is marked as waiting with it. False when the report waited
    // longer than printerWaitLimit() or the run ended.
    QCoro::Task<bool> waitForPrinter(QStringList ids, quint64 run);
    void markHeld(const QStringList &ids);
    void releaseHeld(const QString &id);
    // The report's place at the head of the waiting order, kept until its print is over, so
    // that the reports behind it go out after it.
    class HoldTurn final
    {
    public:
        HoldTurn(HomePageService &service, QString id);
        ~HoldTurn();
        HoldTurn(const HoldTurn &) = delete;
        HoldTurn &operator=(const HoldTurn &) = delete;

    private:
        HomePageService *m_service;
        QString m_id;
    };
    void scheduleDue();
    void publishRetries();
    // The automatic try of the report is over: its pending mark gives way to the outcome.
    void endTry(const QString &id);
    QCoro::Task<void> printDue();
    void markPrinting(const QString &id, bool printing);
    QCoro::Task<std::optional<PdfAnswer>> downloadFor(const Report &report,
                                                      const PrintSettings &settings);
    Logger logger();
    void countPrinting(int change);

    int m_printsUnderWay = 0;
    int m_animationsUnderWay = 0;
    // Each logout starts a new run; work of an earlier run stops touching anything.
    quint64 m_run = 1;
    std::optional<quint64> m_begunRun;
    QFuture<void> m_runReady;
    QString m_account;
    // A report waiting for its moment (the end of the delay or its next try), counted on the
    // clock's elapsed time so that a step of the wall clock neither holds it back nor brings it
    // forward; its wall time is what the state file keeps and the screen shows.
    struct DueReport
    {
        UnsettledReport unsettled;
        std::chrono::milliseconds dueElapsed;
    };
    void addDue(const UnsettledReport &entry);
    QList<DueReport> m_due;
    std::shared_ptr<ClockTimer> m_dueTimer;
    // Automatic tries taken from m_due and not over yet, still shown as pending with their time.
    QMap<QString, QDateTime> m_triesUnderWay;
    QSet<QString> m_printingIds;
    // The wall and elapsed time at the start of the last fetch.
    std::optional<std::pair<QDateTime, std::chrono::milliseconds>> m_lastFetchReading;
    // The reports waiting for the printer, in the order they go out, with the moment each began
    // to wait; the first stays until its print is over.
    QStringList m_holdOrder;
    QMap<QString, std::chrono::milliseconds> m_heldSince; // on the clock's elapsed time
};

extern const ObjectCell<HomePageService> homePageServiceProvider;
// The ids of the reports being printed right now (a second print of one is not started).
extern const ValueCell<QSet<QString>> printingReportIdsProvider;
// The reports held back while the printer cannot print, waiting to go out in order.
extern const ValueCell<QSet<QString>> heldReportIdsProvider;
// The reports waiting for an automatic try after nothing came out, with the time of the try.
extern const ValueCell<QMap<QString, QDateTime>> pendingRetriesProvider;
// The elapsed part of the poll period, a few times a second.
extern const StreamCell<double> checkServerTimerProgressProvider;

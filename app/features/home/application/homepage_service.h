#pragma once

#include "features/home/data/homepage_repository.h"
#include "features/home/domain/report_model.h"
#include "utils/service.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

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

    // Each report in turn: download, print, record the outcome in its printed mark.
    QCoro::Task<void> printReports(QList<Report> reports);
    // A print of one listed report; a failure leaves its mark as it was. Never throws.
    QCoro::Task<void> printReport(Report report);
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
    QCoro::Task<void> startService();

private:
    struct PrintSettings
    {
        QString top, bottom, left, right, scale, type;
    };
    // Counts one print under way for isPrintingBoolProvider while it lives.
    class PrintUnderWay;

    QCoro::Task<PrintSettings> readPrintSettings();
    QCoro::Task<std::optional<PdfAnswer>> downloadFor(const Report &report,
                                                      const PrintSettings &settings);
    Logger logger();
    void countPrinting(int change);

    int m_printsUnderWay = 0;
    int m_animationsUnderWay = 0;
};

extern const ObjectCell<HomePageService> homePageServiceProvider;
// The elapsed part of the poll period, a few times a second.
extern const StreamCell<double> checkServerTimerProgressProvider;

// How HomePageService takes a report from the server to paper and records the outcome.
#include "features/home/application/direct_print.h"
#include "features/home/application/homepage_service.h"
#include "features/home/application/operator_input.h"
#include "features/home/application/pdf_address.h"
#include "features/home/presentation/pages/homepage_controller.h"
#include "platform/cells/async_value.h"
#include "platform/clock/clock.h"
#include "platform/config/dot_env.h"
#include "platform/logging/logger.h"
#include "platform/plugins/plugin_registry.h"

#include <QDebug>

namespace {

QString idText(const Report &report)
{
    return report.id().value_or(QStringLiteral("(no id)"));
}

QString statusText(const std::optional<PdfAnswer> &answer)
{
    return answer ? QString::number(answer->status) : QStringLiteral("null");
}

bool printingSwitchedOn()
{
    const auto value = DotEnv::instance().get(QStringLiteral("DO_PRINTING"));
    if (!value)
        throw std::runtime_error("DO_PRINTING is not configured");
    return value->toLower() != QStringLiteral("false");
}

} // namespace

// Overlapping prints (ticks, manual prints) share the flag: it is true while any is under way.
class HomePageService::PrintUnderWay final
{
public:
    explicit PrintUnderWay(HomePageService &service) : m_service(&service)
    {
        m_service->countPrinting(+1);
    }
    ~PrintUnderWay() { end(); }
    PrintUnderWay(const PrintUnderWay &) = delete;
    PrintUnderWay &operator=(const PrintUnderWay &) = delete;

    void end()
    {
        if (auto *service = std::exchange(m_service, nullptr))
            service->countPrinting(-1);
    }

private:
    HomePageService *m_service;
};

void HomePageService::countPrinting(int change)
{
    m_printsUnderWay = std::max(0, m_printsUnderWay + change);
    ref().set(isPrintingBoolProvider, m_printsUnderWay > 0);
}

void HomePageService::_toggleAnimation(bool on)
{
    m_animationsUnderWay = std::max(0, m_animationsUnderWay + (on ? 1 : -1));
    ref().set(showAnimationProvider, m_animationsUnderWay > 0);
}

QCoro::Task<HomePageService::PrintSettings> HomePageService::readPrintSettings()
{
    auto self = shared_from_this();
    PrintSettings settings{ref().read(topMarginControllerProvider)->text(),
                           ref().read(bottomMarginControllerProvider)->text(),
                           ref().read(leftMarginControllerProvider)->text(),
                           ref().read(rightMarginControllerProvider)->text(),
                           {},
                           reportTypeText(ref().read(savedReportTypeIndexProvider))};
    const QString live = ref().read(scaleControllerProvider)->text();
    QString saved;
    if (!parseDecimal(live)) {
        try {
            saved =
                (co_await ref().read(homePageRepositoryProvider)->getPrintingParameters()).at(4);
        } catch (const std::exception &error) {
            logger().error(QStringLiteral("Reading the saved scale failed: ") +
                           QString::fromUtf8(error.what()));
        }
    }
    const ChosenNumber scale =
        chooseNumber(QStringLiteral("Scale"), live, saved, defaultScalePercent);
    if (scale.fallbackNote)
        logger().error(*scale.fallbackNote);
    settings.scale = scaleQueryText(scale.value);
    co_return settings;
}

QCoro::Task<std::optional<PdfAnswer>> HomePageService::downloadFor(const Report &report,
                                                                   const PrintSettings &settings)
{
    return getPdf(report.url().value_or(QString()), settings.top, settings.bottom, settings.right,
                  settings.left, settings.scale, settings.type);
}

QCoro::Task<void> HomePageService::printReports(QList<Report> reports)
{
    auto self = shared_from_this();
    const PrintSettings settings = co_await readPrintSettings();
    for (const Report &report : std::as_const(reports)) {
        std::exception_ptr error;
        {
            PrintUnderWay underWay(*this);
            try {
                logger().info(QStringLiteral("Printing report ") + idText(report));
                const auto answer = co_await downloadFor(report, settings);
                if (!answer || answer->status != 200)
                    throw RequestFailedError(QStringLiteral("Request FAILED status code -> ") +
                                             statusText(answer));
                _updateReportBool(report, co_await printPdf(answer));
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (error) {
            _updateReportBool(report, false);
            const QString text = exceptionText(error);
            logger().error(QStringLiteral("Report ") + idText(report) +
                           QStringLiteral(" not printed: ") + text);
            qWarning().noquote() << QString(QStringLiteral("print error! ") + text);
        }
    }
}

QCoro::Task<void> HomePageService::printReport(Report report)
{
    auto self = shared_from_this();
    std::exception_ptr error;
    {
        PrintUnderWay underWay(*this);
        try {
            const PrintSettings settings = co_await readPrintSettings();
            logger().info(QStringLiteral("Printing report ") + idText(report) +
                          QStringLiteral(" again"));
            const auto answer = co_await downloadFor(report, settings);
            if (!answer || answer->status != 200)
                throw RequestFailedError(QStringLiteral("PDF request failed -> ") +
                                         statusText(answer));
            const bool printed = co_await printPdf(answer);
            _updateReportBool(report, printed);
            logger().info(QStringLiteral("Report ") + idText(report) +
                          (printed ? QStringLiteral(" printed again")
                                   : QStringLiteral(" not printed again")));
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) {
        const QString text = exceptionText(error);
        logger().error(QStringLiteral("Report ") + idText(report) +
                       QStringLiteral(" not printed again: ") + text);
        qWarning().noquote() << QString(QStringLiteral("PDF error! ") + text);
    }
}

QCoro::Task<std::optional<PdfAnswer>> HomePageService::getPdf(QString url, QString top,
                                                              QString bottom, QString right,
                                                              QString left, QString scale,
                                                              QString type)
{
    auto self = shared_from_this();
    try {
        logger().info(QStringLiteral("Getting the PDF of ") + url);
        const QString address = pdfAddress(url, {top, bottom, left, right, scale, type});
        co_return co_await ref().read(homePageRepositoryProvider)->getPdf(address);
    } catch (const std::exception &error) {
        logger().error(QStringLiteral("Getting the PDF of ") + url + QStringLiteral(" failed: ") +
                       QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> HomePageService::printPdf(std::optional<PdfAnswer> answer)
{
    auto self = shared_from_this();
    if (!answer)
        co_return false;
    const QString printerUrl = ref().read(selectedPrinterUrlProvider);
    const int reportTypeIndex = ref().read(savedReportTypeIndexProvider);
    logger().info(QStringLiteral("Printing a PDF of %1 bytes on %2")
                      .arg(answer->body.size())
                      .arg(printerUrl));
    _toggleAnimation(true);
    bool printed = false;
    std::exception_ptr error;
    try {
        if (!printingSwitchedOn()) {
            logger().info(QStringLiteral("Printing is switched off: no job sent"));
            printed = true;
        } else {
            if (printerUrl.isEmpty())
                throw std::runtime_error("No printer is chosen");
            PrintJobRequest request;
            request.printerUrl = printerUrl;
            request.pdf = answer->body;
            request.orientation = pageOrientationFor(reportTypeIndex);
            auto printing = PluginRegistry::instance().find<PrintingPlugin>();
            if (!printing)
                throw MissingPluginError("PrintingPlugin");
            DirectPrint print(std::move(printing));
            const PrintOutcome outcome = co_await print.print(std::move(request), printTimeLimit);
            logger().info(QStringLiteral("The print system answered: ") + outcome.description);
            if (!outcome.printed)
                logger().error(QStringLiteral("Not printed on ") + printerUrl +
                               QStringLiteral(": ") + outcome.description);
            printed = outcome.printed;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        logger().error(QStringLiteral("Printing on ") + printerUrl + QStringLiteral(" failed: ") +
                       exceptionText(error));
        printed = false;
    }
    co_await _handlePrintCase();
    co_return printed;
}

QCoro::Task<void> HomePageService::_handlePrintCase()
{
    auto self = shared_from_this();
    co_await appClock().sleep(finishingPause);
    _toggleAnimation(false);
}

void HomePageService::_updateReportBool(const Report &report, bool printed)
{
    QList<Report> reports = ref().read(reportListProvider);
    for (Report &entry : reports) {
        if (entry.id() == report.id()) {
            entry = report.copyWith(printed);
            ref().set(reportListProvider, reports);
            return;
        }
    }
}

#pragma once

#include "features/home/domain/report_model.h"
#include "platform/cells/cells.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class SentryHelper;

// A server call that got an answer the station cannot use. Its text is what callers test: one
// containing "401" means the sign-in is no longer accepted.
class RequestFailedError final : public std::runtime_error
{
public:
    // The text form is "Exception: " followed by the message.
    explicit RequestFailedError(const QString &message);
};

// A report's PDF as the server answered, whatever the status.
struct PdfAnswer
{
    int status = 0;
    QByteArray body;
};

// The home screen's access to the server and to the stored printing parameters. Server failures
// are reported here and turned into "nothing"; only a lost sign-in is passed up.
class HomePageRepository final
{
public:
    static constexpr std::chrono::seconds pdfTimeLimit{60};

    explicit HomePageRepository(std::shared_ptr<SentryHelper> sentryHelper);

    // The services completed since `datetime`, in server order. None when no usable answer came
    // (the failure is reported), so callers can tell it from an empty answer. Throws only when
    // the failure's text contains "401".
    QCoro::Task<std::optional<QList<Report>>> fetchReports(QString datetime);
    // The answer for a PDF address, within pdfTimeLimit; none on any failure (reported).
    QCoro::Task<std::optional<PdfAnswer>> getPdf(QString address);

    // Top, bottom, left, right, scale: each the stored text or its default.
    QCoro::Task<QStringList> getPrintingParameters();
    QCoro::Task<QString> getDelay();
    QCoro::Task<std::optional<QString>> getPrinterUrl();
    QCoro::Task<void> savePrintingParameters(QString top, QString bottom, QString left,
                                             QString right, QString printerUrl, QString delay,
                                             QString scale, int reportTypeIndex);
    QCoro::Task<void> savePrinterUrl(QString url);
    // Stores the service flag; whether the store took it.
    QCoro::Task<bool> startService();
    QCoro::Task<std::optional<bool>> getServiceStatus();

private:
    std::shared_ptr<SentryHelper> m_sentryHelper;
};

extern const ObjectCell<HomePageRepository> homePageRepositoryProvider;

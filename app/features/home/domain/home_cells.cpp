#include "features/home/domain/home_cells.h"

#include "platform/logging/log_sink.h"

namespace {
template <class T> typename ValueCell<T>::Initializer constant(T value)
{
    return [value](Ref &) { return value; };
}

} // namespace

const ValueCell<bool> serviceStartedProvider{constant(false)};
const ValueCell<bool> isPrintingBoolProvider{constant(false)};
const ValueCell<bool> showAnimationProvider{constant(false)};
const ValueCell<bool> showLoggerButtonProvider{constant(false)};
const ValueCell<std::optional<QDateTime>> lastSuccessTimeProvider{
    constant(std::optional<QDateTime>())};
const ValueCell<QString> appVersionProvider{constant(QString())};

const TextFieldCell topMarginControllerProvider{textFieldInitializer(QStringLiteral("5"))};
const TextFieldCell bottomMarginControllerProvider{textFieldInitializer(QStringLiteral("0"))};
const TextFieldCell leftMarginControllerProvider{textFieldInitializer(QStringLiteral("10"))};
const TextFieldCell rightMarginControllerProvider{textFieldInitializer(QStringLiteral("7"))};
const TextFieldCell scaleControllerProvider{textFieldInitializer(QStringLiteral("100"))};
const TextFieldCell delayControllerProvider{textFieldInitializer(QStringLiteral("10"))};
const ValueCell<QString> savedDelayProvider{constant(QStringLiteral("10"))};
const ValueCell<QString> selectedPrinterUrlProvider{constant(QString())};
const ValueCell<int> selectedReportTypeIndexProvider{constant(0)};
const ValueCell<int> savedReportTypeIndexProvider{constant(0)};
const ValueCell<QStringList> listReportTypeProvider{constant(QStringList{
    QStringLiteral("general.report.horizontal"), QStringLiteral("general.report.vertical")})};
const ValueCell<bool> formModifiedProvider{constant(false)};
const ValueCell<bool> isResettingProvider{constant(false)};

const ValueCell<std::shared_ptr<LogSink>> logProvider{
    [](Ref &) { return std::make_shared<LogSink>(); }};

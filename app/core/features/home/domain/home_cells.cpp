/*
 * Defines the home feature's cells with their starting values. Flags start off, there is no last
 * success, and no printer is chosen. The margin, scale and delay fields start from their settings'
 * fallbacks. The log starts as a fresh sink. Reading saved values does not happen here.
 */
#include "core/features/home/domain/home_cells.h"

#include "core/platform/logging/log_sink.h"
#include "core/platform/preferences/station_settings.h"

namespace {
// Wraps a fixed value as a cell initializer. The lambda holds its own copy and ignores the Ref, so
// every initialization yields that same value.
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

// Each form field starts from its setting's fallback text, not from a stored value.
const TextFieldCell topMarginControllerProvider{
    textFieldInitializer(station_settings::topMargin.fallback())};
const TextFieldCell bottomMarginControllerProvider{
    textFieldInitializer(station_settings::bottomMargin.fallback())};
const TextFieldCell leftMarginControllerProvider{
    textFieldInitializer(station_settings::leftMargin.fallback())};
const TextFieldCell rightMarginControllerProvider{
    textFieldInitializer(station_settings::rightMargin.fallback())};
const TextFieldCell scaleControllerProvider{
    textFieldInitializer(station_settings::scale.fallback())};
const TextFieldCell delayControllerProvider{
    textFieldInitializer(station_settings::delay.fallback())};
// Uses the same fallback as the delay field, so the saved and typed delays match at the start.
const ValueCell<QString> savedDelayProvider{constant(station_settings::delay.fallback())};
const ValueCell<QString> selectedPrinterUrlProvider{constant(QString())};
// Index 0 is the first entry of listReportTypeProvider, the horizontal type. The saved index
// starts there too.
const ValueCell<int> selectedReportTypeIndexProvider{constant(0)};
const ValueCell<int> savedReportTypeIndexProvider{constant(0)};
// The report types in index order: 0 horizontal, 1 vertical.
const ValueCell<QStringList> listReportTypeProvider{constant(QStringList{
    QStringLiteral("general.report.horizontal"), QStringLiteral("general.report.vertical")})};
const ValueCell<bool> formModifiedProvider{constant(false)};
const ValueCell<bool> isResettingProvider{constant(false)};

// Unlike the constants, this initializer builds a new LogSink each time it runs. Everyone reading
// the cell shares that sink through the pointer.
const ValueCell<std::shared_ptr<LogSink>> logProvider{
    [](Ref &) { return std::make_shared<LogSink>(); }};

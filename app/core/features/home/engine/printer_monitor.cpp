/*
 * Polls the print system for the selected printer's state on a repeating clock timer and whenever
 * the selection changes, then publishes the result to printerStateProvider and logs changes of
 * condition, reasons or name. refresh() serializes reads with m_reading and m_readAgain, so
 * overlapping calls collapse into one extra pass, and it drops a result whose url no longer
 * matches the selection. apply() hands every read to followProblem(). followProblem() times how
 * long the printer has been unable to print, on the clock's elapsed time, and opens or ends a
 * printerCannotPrint health problem in stationHealthProvider.
 */
#include "core/features/home/engine/printer_monitor.h"

#include "core/features/home/data/print_system_repository.h"
#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/station_health.h"
#include "core/platform/async/settled.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/cells/async_value.h"
#include "core/platform/clock/clock.h"
#include "core/platform/logging/logger.h"

namespace {

// Builds the log text as the log name, then the reasons in parentheses unless they are empty or
// "none", then the message in quotes. For example, reasons "media-empty" and message "Load paper"
// give `<logName> (media-empty): "Load paper"`.
QString describe(const PrinterState &state)
{
    QString text = state.logName();
    if (!state.reasons.isEmpty() && state.reasons != QStringLiteral("none"))
        text += QStringLiteral(" (") + state.reasons + u')';
    if (!state.message.isEmpty())
        text += QStringLiteral(": \"") + state.message + u'"';
    return text;
}

// duration_cast truncates toward zero, so 10 min 59 s reads "10 min".
QString minutesText(std::chrono::milliseconds duration)
{
    return QString::number(std::chrono::duration_cast<std::chrono::minutes>(duration).count()) +
           QStringLiteral(" min");
}

} // namespace

PrinterMonitor::PrinterMonitor(Ref ref) : Service(std::move(ref)) {}

void PrinterMonitor::start()
{
    // A running timer means start() already ran, so this returns without launching another
    // refresh.
    if (m_timer && m_timer->isActive())
        return;
    // The timer and its two connections are made only once. After stop(), start() restarts the
    // same timer, so the handlers are never connected twice.
    if (!m_timer) {
        m_timer = appClock().createTimer();
        m_timer->setSingleShot(false);
        // The handlers hold only a weak pointer, so a timeout or selection change that arrives
        // after the monitor is gone does nothing.
        std::weak_ptr<PrinterMonitor> weak = weak_from_this();
        QObject::connect(m_timer.get(), &ClockTimer::timeout, m_timer.get(), [weak] {
            if (auto monitor = weak.lock())
                unawaited(monitor->refresh(), "reading the printer's state");
        });
        // Another printer chosen: its state is read at once.
        ref().observe(selectedPrinterUrlProvider, m_timer.get(), [weak](const QString &) {
            // A new selection is followed only while the timer runs, so a stopped monitor ignores
            // it until start().
            if (auto monitor = weak.lock(); monitor && monitor->m_timer->isActive())
                unawaited(monitor->refresh(), "reading the new printer's state");
        });
    }
    // The immediate refresh below gives a fresh state at once instead of after a full
    // readInterval.
    m_timer->start(readInterval);
    unawaited(refresh(), "reading the printer's state");
}

void PrinterMonitor::stop()
{
    if (m_timer)
        m_timer->stop();
}

QCoro::Task<void> PrinterMonitor::refresh()
{
    // The strong reference keeps the monitor alive across the co_await below, even if its other
    // owners let go.
    auto self = shared_from_this();
    // A call that arrives during a read only asks the running loop for one more pass, so any
    // number of such calls yield a single extra read.
    if (m_reading) {
        m_readAgain = true;
        co_return;
    }
    m_reading = true;
    do {
        // This is cleared before the query, so a request made during the co_await causes another
        // pass.
        m_readAgain = false;
        const QString url = ref().read(selectedPrinterUrlProvider);
        auto printing = ref().read(printSystemRepositoryProvider);
        PrinterState state;
        // With no selected url or no print system, the state stays default-constructed and still
        // goes through apply() and the problem timer.
        if (!url.isEmpty() && printing->available()) {
            auto asking = printing->printerStatus(url);
            const auto status = co_await settled(std::move(asking));
            if (status) {
                state = printerStateOf(*status);
            } else {
                // A failed query counts as an unavailable printer, with the exception's text as
                // its message.
                state.condition = PrinterCondition::Unavailable;
                state.message = exceptionText(status.failure());
            }
        }
        // A read of the printer chosen before is not this printer's state.
        if (url == ref().read(selectedPrinterUrlProvider)) {
            // m_printerUrl names the printer in log and health texts when the state carries no
            // printer name.
            m_printerUrl = url;
            apply(state);
        } else {
            // The selection changed during the query, so the loop reads again for the new url
            // instead of publishing the old printer's state.
            m_readAgain = true;
        }
    } while (m_readAgain);
    m_reading = false;
}

void PrinterMonitor::apply(const PrinterState &state)
{
    // Comparing with the last published state keeps repeated identical reads from logging or
    // notifying observers.
    const PrinterState before = ref().read(printerStateProvider);
    // The message alone changes with every page; the log keeps the changes of state.
    if (before.condition != state.condition || before.reasons != state.reasons ||
        before.printerName != state.printerName) {
        const QString text =
            QStringLiteral("Printer %1: %2 → %3")
                .arg(state.printerName.isEmpty() ? m_printerUrl : state.printerName,
                     before.logName(), describe(state));
        // A change to a state that can print logs as info; any other change logs as an error.
        logger().log(state.canPrint() ? LogLevel::Info : LogLevel::Error, text);
    }
    if (before != state)
        ref().set(printerStateProvider, state);
    // This runs on every read, even an unchanged one, because the problem's duration grows with
    // time rather than with changes.
    followProblem(state);
}

void PrinterMonitor::followProblem(const PrinterState &state)
{
    const std::chrono::milliseconds now = appClock().elapsed();
    const QString name = state.printerName.isEmpty() ? m_printerUrl : state.printerName;
    auto health = ref().read(stationHealthProvider);
    if (state.canPrint()) {
        // Only a problem that was reported gets ended, and under the url it was reported for, even
        // if another printer is selected now.
        if (m_problemSince && m_problemReported)
            health->end(HealthCause::printerCannotPrint, m_problemPrinter,
                        QStringLiteral("Printer %1 can print again").arg(name));
        m_problemSince.reset();
        m_problemReported = false;
        return;
    }
    // The problem's start is the first read that could not print; later failing reads keep that
    // start.
    if (!m_problemSince)
        m_problemSince = now;
    const std::chrono::milliseconds lasted = now - *m_problemSince;
    // The problem is reported once per episode. With reads every 30 s, a problem first seen at
    // elapsed 0 is reported at the first read at or after 600 s, as "cannot print for 10 min".
    if (!m_problemReported && lasted >= reportAfter) {
        m_problemReported = true;
        m_problemPrinter = m_printerUrl;
        // The printer's chip shows it on screen from the first read.
        HealthProblem problem = healthProblem(HealthCause::printerCannotPrint, m_problemPrinter,
                                              QStringLiteral("Printer %1 cannot print for %2: %3")
                                                  .arg(name, minutesText(lasted), describe(state)));
        // The health problem is dated to the first failing read, not to the moment it is reported.
        problem.since = m_problemSince;
        health->begin(problem);
    }
}

Logger PrinterMonitor::logger()
{
    return Logger(ref().read(logProvider));
}

// make_shared gives the monitor the shared ownership that the weak_from_this and shared_from_this
// calls rely on.
const ObjectCell<PrinterMonitor> printerMonitorProvider{
    [](Ref &ref) { return std::make_shared<PrinterMonitor>(Ref(ref.container())); }};
const ValueCell<PrinterState> printerStateProvider{[](Ref &) { return PrinterState{}; }};

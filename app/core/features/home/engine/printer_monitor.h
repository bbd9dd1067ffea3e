#pragma once

#include "core/features/home/domain/printer_state.h"
#include "core/platform/cells/cells.h"
#include "core/utils/service.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class ClockTimer;
class Logger;

// Keeps printerStateProvider up to date with the chosen printer's state: read every 30 seconds,
// at once after each job and when another printer is chosen, each time on a new connection of
// the print system's own worker. Writes every change to the log; a problem that lasts longer than
// 10 minutes is a problem of the station's health until the printer can print again.
class PrinterMonitor final : public Service, public std::enable_shared_from_this<PrinterMonitor>
{
public:
    static constexpr std::chrono::seconds readInterval{30};
    static constexpr std::chrono::minutes reportAfter{10};

    explicit PrinterMonitor(Ref ref);

    // Reads now and then every readInterval, until stop(). Calling it again changes nothing.
    void start();
    void stop();
    // Reads the state now; a read under way is followed by one more instead of a second at once.
    QCoro::Task<void> refresh();

private:
    void apply(const PrinterState &state);
    void followProblem(const PrinterState &state);
    Logger logger();

    std::shared_ptr<ClockTimer> m_timer;
    bool m_reading = false;
    bool m_readAgain = false;
    QString m_printerUrl;
    // The problem under way: since when (on the clock's elapsed time), and whether (and for which
    // printer) it is a problem of the station's health.
    std::optional<std::chrono::milliseconds> m_problemSince;
    bool m_problemReported = false;
    QString m_problemPrinter;
};

extern const ObjectCell<PrinterMonitor> printerMonitorProvider;
// The chosen printer's state as last read.
extern const ValueCell<PrinterState> printerStateProvider;

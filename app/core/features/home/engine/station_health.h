#pragma once

// The station's health: every reason it cannot keep its promise to print is one problem here,
// and every problem has the same four outputs. While it lasts, a notice in the operator's
// language stays on screen and the fleet's heartbeat says "error"; its start is an error record
// in the local log and one error report for the whole stretch, however many polls it spans; its
// end is an info record with how long it lasted. The places that notice a problem (the fetch, the
// printer's monitor, the stored files, the module loader) only begin and end it.

#include "core/platform/cells/cells.h"
#include "core/platform/error_reporting/stack_trace.h"
#include "core/utils/service.h"

#include <QList>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

enum class HealthCause
{
    failingPolls,
    answerOverListLimit,
    printerCannotPrint,
    stateFile,
    settingsFile,
    logFile,
    module,
};

struct HealthProblem
{
    HealthCause cause = HealthCause::failingPolls;
    // Which one of its cause (a printer, a file's problem, a module); with the cause, the
    // problem's identity.
    QString subject;
    // What happened, for the log and the error report.
    QString description;
    // The notice of the health's own view: a key of the language files and its argument. Empty
    // where the home screen shows the problem in a view of its own already (the fetch notice,
    // the printer's state, the file notices).
    QString noticeKey;
    QString noticeArgument;
    // Something that happened once (a damaged file moved aside): it ends once the heartbeat
    // has carried it.
    bool oneOff = false;
    // Since when, on the clock's elapsed time: when it began, unless the feeder knows an earlier
    // start (a printer that could not print for ten minutes before it became a problem).
    std::optional<std::chrono::milliseconds> since;

    bool operator==(const HealthProblem &other) const = default;
};

// A problem of `cause` and `subject`, told in the log and the error report as `description`.
HealthProblem healthProblem(HealthCause cause, QString subject, QString description);

// The error report of a problem that came with no failure of its own.
class StationHealthProblem final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class StationHealth final : public Service
{
public:
    explicit StationHealth(Ref ref);

    // The problem begins, unless it is under way already: then nothing is said again. The error
    // report carries `error` with its stack when given, else the description.
    void begin(HealthProblem problem, std::exception_ptr error = {}, StackTrace stackTrace = {});
    // The problem is over: `endText` goes to the log with how long it lasted.
    void end(HealthCause cause, const QString &subject, const QString &endText);
    // Every problem of the cause is over.
    void endAll(HealthCause cause, const QString &endText);
    // The one-off problems end, once the heartbeat has told of them.
    void endOneOffs();

    bool failing() const { return !m_problems.isEmpty(); }

private:
    void publish();

    QList<HealthProblem> m_problems;
};

extern const ObjectCell<StationHealth> stationHealthProvider;
// The problems under way, in the order they began; what the health's view and the tests read.
extern const ValueCell<QList<HealthProblem>> healthProblemsProvider;

// From now on a module of the station that cannot be loaded is a problem of the health of the
// cells current at that moment. Called once at the start (and by tests).
void watchStationModules();

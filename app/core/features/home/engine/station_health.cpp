/*
 * Keeps the list of health problems under way, keyed by cause and subject, and republishes it to a
 * value cell on every change. Beginning a new problem stamps its start on the monotonic elapsed
 * clock, logs an error, sends one error report and beats the fleet heartbeat at once. Ending a
 * problem logs an info line with the whole minutes it lasted. Module load failures may be reported
 * from any thread; they are moved to the UI thread and begun there.
 */
#include "core/features/home/engine/station_health.h"

#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/fleet_heartbeat.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/cells/cell_container.h"
#include "core/platform/clock/clock.h"
#include "core/platform/logging/logger.h"
#include "core/platform/plugins/station_module.h"
#include "core/utils/sentry_helper.h"

#include <QCoreApplication>

using namespace std::chrono_literals;

namespace {

QCoro::Task<void> sendErrorReport(std::exception_ptr error, StackTrace stackTrace)
{
    auto helper = SentryHelper::instance();
    co_await helper->sendError(error, stackTrace);
}

QString lastedText(std::chrono::milliseconds lasted)
{
    // Whole minutes, truncated: a problem that lasted 150 s gives " (after 2 min)".
    return QStringLiteral(" (after %1 min)")
        .arg(std::chrono::duration_cast<std::chrono::minutes>(lasted).count());
}

} // namespace

HealthProblem healthProblem(HealthCause cause, QString subject, QString description)
{
    HealthProblem problem;
    problem.cause = cause;
    problem.subject = std::move(subject);
    problem.description = std::move(description);
    return problem;
}

StationHealth::StationHealth(Ref ref) : Service(std::move(ref)) {}

void StationHealth::begin(HealthProblem problem, std::exception_ptr error, StackTrace stackTrace)
{
    // A repeat of a cause and subject already listed is dropped, so the log line and the report
    // come once per stretch.
    const bool underWay =
        std::any_of(m_problems.cbegin(), m_problems.cend(), [&](const HealthProblem &shown) {
            return shown.cause == problem.cause && shown.subject == problem.subject;
        });
    if (underWay)
        return;
    // A start given by the feeder is kept, so the time it lasted counts from that earlier moment.
    if (!problem.since)
        problem.since = appClock().elapsed();
    m_problems.append(problem);
    publish();
    Logger(ref().read(logProvider)).error(problem.description);
    if (!error) {
        // Builds a StationHealthProblem from the description, so the report carries the text and
        // the stack of this call.
        error = std::make_exception_ptr(StationHealthProblem(problem.description.toStdString()));
        stackTrace = StackTrace::current();
    }
    unawaited(sendErrorReport(error, stackTrace), "reporting a problem of the station");
    // The fleet hears of it now rather than at the next poll, which may never come.
    ref().read(fleetHeartbeatProvider)->beat();
}

void StationHealth::end(HealthCause cause, const QString &subject, const QString &endText)
{
    const auto found =
        std::find_if(m_problems.cbegin(), m_problems.cend(), [&](const HealthProblem &problem) {
            return problem.cause == cause && problem.subject == subject;
        });
    if (found == m_problems.cend())
        return;
    // A problem without a start counts from elapsed zero.
    const std::chrono::milliseconds lasted = appClock().elapsed() - found->since.value_or(0ms);
    m_problems.erase(found);
    publish();
    Logger(ref().read(logProvider)).info(endText + lastedText(lasted));
}

void StationHealth::endAll(HealthCause cause, const QString &endText)
{
    QStringList subjects;
    // Subjects are gathered first because end erases from m_problems, which would break iteration
    // over that list.
    for (const HealthProblem &problem : std::as_const(m_problems))
        if (problem.cause == cause)
            subjects.append(problem.subject);
    for (const QString &subject : std::as_const(subjects))
        end(cause, subject, endText);
}

void StationHealth::endOneOffs()
{
    // Nothing to log: what happened was logged when it happened, and has no stretch to end.
    if (m_problems.removeIf([](const HealthProblem &problem) { return problem.oneOff; }) > 0)
        publish();
}

void StationHealth::publish()
{
    // Each change writes the whole list, in the order the problems began.
    ref().set(healthProblemsProvider, m_problems);
}

const ObjectCell<StationHealth> stationHealthProvider{
    [](Ref &ref) { return std::make_shared<StationHealth>(Ref(ref.container())); }};
const ValueCell<QList<HealthProblem>> healthProblemsProvider{
    [](Ref &) { return QList<HealthProblem>(); }};

void watchStationModules()
{
    // Each failure's handling is queued on the application object and runs after the current
    // event.
    onStationModuleFailure([](const QString &module, const QString &failure) {
        // On the UI thread, whichever thread loaded it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [module, failure] {
                try {
                    Ref ref(CellContainer::current());
                    HealthProblem problem = healthProblem(
                        HealthCause::module, module,
                        QStringLiteral("The station's module %1 cannot be loaded, so what needs "
                                       "it does not work: %2")
                            .arg(module, failure));
                    // The health's own view shows this problem, because no other view of the home
                    // screen does.
                    problem.noticeKey = QStringLiteral("health.module_missing");
                    problem.noticeArgument = module;
                    ref.read(stationHealthProvider)->begin(problem);
                } catch (const std::logic_error &) {
                    // No cells yet: the loader's console line is all there is.
                }
            },
            Qt::QueuedConnection);
    });
}

// How HomePageService holds reports back while the printer cannot print: nothing is submitted
// into a stopped, refusing, offline or faulty printer; the reports wait in the order they were
// taken on (still unsettled in the ledger, so a stop loses none) and go out one by one once it
// can print again. A report that waited longer than the limit counts as not printed.
#include "features/home/application/homepage_service.h"
#include "features/home/application/printer_monitor.h"
#include "features/home/domain/home_cells.h"
#include "platform/clock/clock.h"
#include "platform/config/dot_env.h"
#include "platform/logging/logger.h"

namespace {

constexpr std::chrono::minutes defaultPrinterWait{60};

} // namespace

std::chrono::minutes HomePageService::printerWaitLimit()
{
    const auto text = DotEnv::instance().get(QStringLiteral("PRINTER_WAIT_MINUTES"));
    bool ok = false;
    const int minutes = text ? text->trimmed().toInt(&ok) : 0;
    return ok && minutes >= 0 ? std::chrono::minutes(minutes) : defaultPrinterWait;
}

HomePageService::HoldTurn::HoldTurn(HomePageService &service, QString id)
    : m_service(&service), m_id(std::move(id))
{}

HomePageService::HoldTurn::~HoldTurn()
{
    m_service->m_holdOrder.removeAll(m_id);
    m_service->m_heldSince.remove(m_id);
}

void HomePageService::markHeld(const QStringList &ids)
{
    QSet<QString> held = ref().read(heldReportIdsProvider);
    const std::chrono::milliseconds now = appClock().elapsed();
    for (const QString &id : ids) {
        // A report the operator is printing right now is not held behind the others.
        if (id.isEmpty() || m_holdOrder.contains(id) || m_printingIds.contains(id))
            continue;
        m_holdOrder.append(id);
        m_heldSince.insert(id, now);
        held.insert(id);
        // Its print button rests while it waits: the report goes out once, in its turn.
        m_printingIds.insert(id);
    }
    ref().set(heldReportIdsProvider, held);
    ref().set(printingReportIdsProvider, m_printingIds);
}

void HomePageService::releaseHeld(const QString &id)
{
    QSet<QString> held = ref().read(heldReportIdsProvider);
    if (!held.remove(id))
        return;
    m_printingIds.remove(id);
    ref().set(heldReportIdsProvider, held);
    ref().set(printingReportIdsProvider, m_printingIds);
}

QCoro::Task<bool> HomePageService::waitForPrinter(QStringList ids, quint64 run)
{
    auto self = shared_from_this();
    const QString id = ids.value(0);
    if (id.isEmpty())
        co_return true;
    const auto isTurn = [this, &id] {
        return ref().read(printerStateProvider).canPrint() &&
               (m_holdOrder.isEmpty() || m_holdOrder.first() == id);
    };
    if (!m_holdOrder.contains(id)) {
        if (isTurn())
            co_return true;
        markHeld(ids);
        if (!m_holdOrder.contains(id))
            co_return true; // being printed by the operator: not held
    }
    bool told = false;
    while (true) {
        if (run != m_run) {
            releaseHeld(id);
            co_return false;
        }
        if (isTurn()) {
            releaseHeld(id);
            if (told)
                logger().info(
                    QStringLiteral("Report %1: its turn after waiting for the printer").arg(id));
            co_return true;
        }
        const PrinterState printer = ref().read(printerStateProvider);
        const std::chrono::milliseconds now = appClock().elapsed();
        if (now - m_heldSince.value(id, now) >= printerWaitLimit()) {
            releaseHeld(id);
            logger().error(
                QStringLiteral(
                    "Report %1 waited %2 minutes for the printer (%3) and is not printed")
                    .arg(id)
                    .arg(printerWaitLimit().count())
                    .arg(printer.canPrint() ? QStringLiteral("reports before it")
                                            : printer.logName()));
            co_return false;
        }
        if (!told) {
            told = true;
            logger().info(QStringLiteral("Report %1 waits for the printer: %2")
                              .arg(id, printer.canPrint() ? QStringLiteral("reports before it")
                                                          : printer.logName()));
        }
        co_await appClock().sleep(holdLookInterval);
    }
}

const ValueCell<QSet<QString>> heldReportIdsProvider{[](Ref &) { return QSet<QString>(); }};

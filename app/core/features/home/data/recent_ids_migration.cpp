/*
 * Moves the report ids an earlier version kept in the settings file into the print ledger as
 * settled without printing, each with its own admission time. It then removes the settings entry
 * in the background once the ledger has written them.
 */
#include "core/features/home/data/recent_ids_migration.h"

#include "core/features/home/data/admitted_id_entry.h"
#include "core/features/home/data/print_ledger.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "core/platform/config/station_config.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"

#include <QDebug>

namespace {

// How long an earlier version remembered an admitted id.
constexpr std::chrono::hours rememberedFor{2};

QCoro::Task<void> removeOnceWritten(std::shared_ptr<PrintLedger> ledger)
{
    // Not tried again here: a later start moves what is left.
    if (!co_await ledger->allWritten([] { return false; }))
        co_return;
    co_await Preferences::instance().remove(station_settings::recentReportIds.key);
}

} // namespace

QCoro::Task<void> migrateRecentReportIds(std::shared_ptr<PrintLedger> ledger)
{
    // A ledger without a state file would lose the ids at exit, so the entry stays for a start
    // that can keep them.
    if (!ledger->isDurable())
        co_return;
    std::optional<QStringList> listed;
    try {
        listed = co_await Preferences::instance().read(station_settings::recentReportIds);
    } catch (const std::exception &error) {
        qWarning().noquote() << "The report ids of an earlier version cannot be read from the "
                                "settings file:"
                             << error.what();
        co_return;
    }
    if (!listed)
        co_return;
    const QDateTime now = appClock().now();
    // An earlier version forgot ids after two hours, so older entries no longer stopped anything
    // and are not carried over.
    const QDateTime oldest = now.addSecs(-std::chrono::seconds(rememberedFor).count());
    // Kept as long as the ids the station settles itself.
    const QDateTime keepSince =
        now.addSecs(-std::chrono::seconds(StationConfig::current().catchUpLimit +
                                          std::chrono::hours(PrintLedger::settledMarginHours))
                         .count());
    for (const QString &text : *listed) {
        const auto entry = parseAdmittedIdEntry(text); // a damaged entry is dropped, not guessed
        // An id the ledger already knows keeps what it has, so a report that was really printed is
        // not written over as unprinted.
        if (entry && entry->at >= oldest && !ledger->isKnown(entry->id))
            ledger->settle(entry->id, false, entry->at, keepSince);
    }
    unawaited(removeOnceWritten(std::move(ledger)),
              "removing the report ids of an earlier version from the settings file");
}

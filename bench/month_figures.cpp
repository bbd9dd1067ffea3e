/*
 * Prints the bench's figures under a name that says whether the station was stopped daily, and for
 * each day the process's memory, read before and after the allocator is asked to return freed
 * memory, plus the sizes of the station's log database and state file.
 */
#include "month_figures.h"

#include "core/features/home/data/print_ledger.h"

#include "figures_output.h"
#include "process_figures.h"

#include <QDir>
#include <QFileInfo>

#include <malloc.h>

void printMonthFigure(bool withStops, const QString &name, double value, const char *unit)
{
    const QString prefix =
        withStops ? QStringLiteral("month") : QStringLiteral("month_uninterrupted");
    // The name's first part up to its first dot is replaced: "month.rss.day03" becomes
    // "month_uninterrupted.rss.day03" when withStops is false, and stays "month.rss.day03" when it
    // is true.
    printFigure(prefix + name.mid(name.indexOf(u'.')), value, unit);
}

void printDayFigures(bool withStops, const QString &tag, const QDir &stationFolder)
{
    // Read before the trim, so that the gap to the after-trim figures shows what the allocator was
    // only keeping.
    printMonthFigure(withStops, QStringLiteral("month.rss.") + tag,
                     process_figures::residentKiB() / 1024.0, "MiB");
    printMonthFigure(withStops, QStringLiteral("month.private.") + tag,
                     process_figures::privateKiB() / 1024.0, "MiB");
    // The allocator keeps freed memory for later: once it is asked to hand back what it can,
    // what stays resident is what the process still holds.
    malloc_trim(0);
    printMonthFigure(withStops, QStringLiteral("month.rss_after_trim.") + tag,
                     process_figures::residentKiB() / 1024.0, "MiB");
    printMonthFigure(withStops, QStringLiteral("month.rss_anon_after_trim.") + tag,
                     process_figures::anonymousResidentKiB() / 1024.0, "MiB");
    printMonthFigure(withStops, QStringLiteral("month.rss_file.") + tag,
                     process_figures::fileResidentKiB() / 1024.0, "MiB");
    printMonthFigure(withStops, QStringLiteral("month.heap_in_use.") + tag,
                     process_figures::heapInUseKiB() / 1024.0, "MiB");
    // File sizes are in KiB, not MiB; a file not yet written counts as 0.
    printMonthFigure(
        withStops, QStringLiteral("month.log_db.") + tag,
        QFileInfo(stationFolder.filePath(QStringLiteral("logs.sqlite"))).size() / 1024.0, "KiB");
    printMonthFigure(withStops, QStringLiteral("month.state_file.") + tag,
                     QFileInfo(stationFolder.filePath(PrintLedger::fileName)).size() / 1024.0,
                     "KiB");
}

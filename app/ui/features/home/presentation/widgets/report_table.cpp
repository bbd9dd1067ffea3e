/*
 * Shows the report list as a scrolling column of ReportRow widgets under a TableHeader, with a
 * waiting label while the list is empty. Five observed providers each store their latest value in
 * a member. A change to the report list runs showReports, which reuses rows by key, creates new
 * ones and discards those no longer listed. placeRows then rebuilds the layout order with
 * dividers. Any change to printing, held, retry or printer data runs showStates, which computes
 * each row's ReportRowState from those sets. Scroll bar signals keep the newest row in view while
 * the operator has not scrolled up, and an event filter keeps the header's columns aligned with
 * the rows.
 */
#include "ui/features/home/presentation/widgets/report_table.h"

#include "core/features/home/application/homepage_service.h"
#include "core/features/home/engine/printer_monitor.h"
#include "core/platform/l10n/localization.h"
#include "ui/features/home/presentation/widgets/report_row.h"
#include "ui/features/home/presentation/widgets/table_columns.h"
#include "ui/features/home/presentation/widgets/table_header_widget.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The divider is a one-pixel line, styled through its object name.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("rowDivider"));
    line->setFixedHeight(1);
    return line;
}

// Later: the change may come from inside a row's own print button handler.
void discard(QWidget *widget)
{
    // Hiding it first removes it from the screen at once, even though deletion waits for the event
    // loop.
    widget->hide();
    widget->deleteLater();
}

// A row is known by its report's id; reports without one (which the engine does not list) by
// their place among those.
QString rowKey(const Report &report, int &withoutId)
{
    // Keys are "id:<id>" or "#<n>", so an id such as "0" never collides with the report at place
    // 0. Two reports without ids get "#0" and "#1".
    return report.id() ? QStringLiteral("id:") + *report.id()
                       : QStringLiteral("#") + QString::number(withoutId++);
}

} // namespace

ReportTable::ReportTable(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("reportTable"));
    setMaximumWidth(table_columns::tableWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 8);
    column->setSpacing(0);
    m_header = new TableHeader(this);
    column->addWidget(m_header);
    column->addWidget(divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("reportScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_waiting = new QLabel(rows);
    m_waiting->setObjectName(QStringLiteral("waitingForReports"));
    m_waiting->setAlignment(Qt::AlignCenter);
    m_waiting->setWordWrap(true);
    m_waiting->setContentsMargins(24, 32, 24, 32);
    // The rows layout holds the waiting label first and the stretch last; placeRows keeps both
    // ends and rebuilds only what lies between.
    m_rows->addWidget(m_waiting);
    // The stretch takes the spare height, so a short list sits at the top.
    m_rows->addStretch();
    m_scroll->setWidget(rows);
    column->addWidget(m_scroll, 1);

    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Only the operator's own scrolling decides whether the newest row stays in view.
    connect(bar, &QScrollBar::actionTriggered, this,
            [this, bar](int) { m_followNewest = bar->sliderPosition() >= bar->maximum(); });
    // When rows are added, the range grows. If the operator was at the bottom, the view moves to
    // the new maximum. For example, a maximum going from 400 to 460 scrolls to 460.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_followNewest)
            bar->setValue(maximum);
    });
    // The header leaves room for the scroll bar while it shows, so the columns line up.
    bar->installEventFilter(this);

    connect(&Localization::instance(), &Localization::localeChanged, this, &ReportTable::relabel);
    Ref ref(CellContainer::current());
    // The table reads the cells once for all its rows and tells each row what concerns it.
    m_reports = ref.observe(reportListProvider, this, [this](const QList<Report> &reports) {
        m_reports = reports;
        showReports();
    });
    // The value observe returns is kept as the member's starting value. Each later change
    // overwrites it and refreshes the rows' states.
    m_printingIds = ref.observe(printingReportIdsProvider, this, [this](const QSet<QString> &ids) {
        m_printingIds = ids;
        showStates();
    });
    m_heldIds = ref.observe(heldReportIdsProvider, this, [this](const QSet<QString> &ids) {
        m_heldIds = ids;
        showStates();
    });
    m_retries =
        ref.observe(pendingRetriesProvider, this, [this](const QMap<QString, QDateTime> &retries) {
            m_retries = retries;
            showStates();
        });
    m_printer = ref.observe(printerStateProvider, this, [this](const PrinterState &printer) {
        m_printer = printer;
        showStates();
    });
    // Labels are set first, then rows are built from the starting values just stored.
    relabel();
    showReports();
}

QSize ReportTable::sizeHint() const
{
    // The hint asks for the full width; the height comes from the layout.
    return {table_columns::tableWidth, QFrame::sizeHint().height()};
}

bool ReportTable::eventFilter(QObject *watched, QEvent *event)
{
    // The header margin depends on whether the scroll bar shows and how wide it is, so it is
    // recomputed on each of these events.
    if (watched == m_scroll->verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
         event->type() == QEvent::Resize))
        alignHeaderWithRows();
    return QFrame::eventFilter(watched, event);
}

void ReportTable::alignHeaderWithRows()
{
    // isVisibleTo(m_scroll) is used instead of isVisible, so the answer is right even before the
    // table itself is shown.
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // Beyond the header's own padding, which the rows have as well.
    m_header->setContentsMargins(0, 0, bar->isVisibleTo(m_scroll) ? bar->width() : 0, 0);
}

void ReportTable::relabel()
{
    m_waiting->setText(translate(QStringLiteral("home.waiting_for_services")));
    m_waiting->setAccessibleName(m_waiting->text());
    // Each row relabels its own texts.
    for (ReportRow *row : std::as_const(m_shown))
        row->relabel();
}

void ReportTable::showReports()
{
    // The rows shown now, by report; those left over at the end are no longer listed.
    QMultiHash<QString, ReportRow *> previous;
    // A multi-hash lets reports that share a key each claim one of the earlier rows. take()
    // removes the claimed row, so only unclaimed rows remain afterwards.
    for (qsizetype index = 0; index < m_shown.size(); ++index)
        previous.insert(m_keys.at(index), m_shown.at(index));
    QList<ReportRow *> rows;
    QStringList keys;
    int withoutId = 0;
    for (const Report &report : std::as_const(m_reports)) {
        const QString key = rowKey(report, withoutId);
        ReportRow *row = previous.take(key);
        if (row)
            row->setReport(report);
        else
            row = new ReportRow(report, m_rows->parentWidget());
        rows.append(row);
        keys.append(key);
    }
    for (ReportRow *gone : std::as_const(previous))
        discard(gone);
    // The waiting label shows only while no report is listed.
    m_waiting->setVisible(m_reports.isEmpty());
    // The layout is rebuilt only when rows were added, removed or reordered. Updates to existing
    // rows leave it alone.
    if (rows != m_shown)
        placeRows(rows);
    m_shown = rows;
    m_keys = keys;
    // States are reapplied because the rows' indexes, which showStates pairs with m_reports, may
    // have shifted.
    showStates();
}

// Layout items between the waiting label and the stretch are deleted, but the widgets are not.
// Rows and dividers are then inserted before the stretch in list order.
void ReportTable::placeRows(const QList<ReportRow *> &rows)
{
    // Taken out of the layout and put back in the list's order; the widgets themselves stay.
    while (m_rows->count() > 2)
        delete m_rows->takeAt(1);
    // There is one divider between each pair of rows: 3 rows need 2 and 0 rows need none. Existing
    // dividers are reused, surplus ones deleted and missing ones created.
    const qsizetype lines = qMax<qsizetype>(0, rows.size() - 1);
    while (m_dividers.size() > lines)
        delete m_dividers.takeLast();
    while (m_dividers.size() < lines)
        m_dividers.append(divider(m_rows->parentWidget()));
    for (qsizetype index = 0; index < rows.size(); ++index) {
        // Each row after the first gets the divider just above it.
        if (index > 0)
            m_rows->insertWidget(m_rows->count() - 1, m_dividers.at(index - 1));
        m_rows->insertWidget(m_rows->count() - 1, rows.at(index));
    }
}

void ReportTable::showStates()
{
    for (qsizetype index = 0; index < m_shown.size(); ++index) {
        // The index into m_reports matches m_shown because showReports builds exactly one row per
        // report, in order, and runs whenever m_reports changes.
        const std::optional<QString> &id = m_reports.at(index).id();
        ReportRowState state;
        if (id) {
            state.printing = m_printingIds.contains(*id);
            state.held = m_heldIds.contains(*id);
            // A reason is given only when the printer says it cannot print; a held report with a
            // printer that can print gets none.
            if (state.held && !m_printer.canPrint())
                state.heldReasonKey = m_printer.textKey();
            if (m_retries.contains(*id))
                state.nextTry = m_retries.value(*id);
        }
        // A report without an id gets the default state: not printing, not held, no try pending.
        m_shown.at(index)->setState(state);
    }
}

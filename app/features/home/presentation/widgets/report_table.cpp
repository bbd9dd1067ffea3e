#include "features/home/presentation/widgets/report_table.h"

#include "features/home/presentation/widgets/report_row.h"
#include "features/home/presentation/widgets/table_columns.h"
#include "features/home/presentation/widgets/table_header_widget.h"
#include "platform/l10n/localization.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("rowDivider"));
    line->setFixedHeight(1);
    return line;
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
    m_rows->addWidget(m_waiting);
    m_rows->addStretch();
    m_scroll->setWidget(rows);
    column->addWidget(m_scroll, 1);

    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Only the operator's own scrolling decides whether the newest row stays in view.
    connect(bar, &QScrollBar::actionTriggered, this,
            [this, bar](int) { m_followNewest = bar->sliderPosition() >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_followNewest)
            bar->setValue(maximum);
    });
    // The header leaves room for the scroll bar while it shows, so the columns line up.
    bar->installEventFilter(this);

    connect(&Localization::instance(), &Localization::localeChanged, this, &ReportTable::relabel);
    relabel();
    Ref ref(CellContainer::current());
    showReports(ref.observe(reportListProvider, this,
                            [this](const QList<Report> &reports) { showReports(reports); }));
}

QSize ReportTable::sizeHint() const
{
    return {table_columns::tableWidth, QFrame::sizeHint().height()};
}

bool ReportTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
         event->type() == QEvent::Resize))
        alignHeaderWithRows();
    return QFrame::eventFilter(watched, event);
}

void ReportTable::alignHeaderWithRows()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // Beyond the header's own padding, which the rows have as well.
    m_header->setContentsMargins(0, 0, bar->isVisibleTo(m_scroll) ? bar->width() : 0, 0);
}

void ReportTable::relabel()
{
    m_waiting->setText(translate(QStringLiteral("home.waiting_for_services")));
    m_waiting->setAccessibleName(m_waiting->text());
}

void ReportTable::showReports(const QList<Report> &reports)
{
    // At most 49 rows: building them afresh is cheap and keeps the order exactly the list's.
    while (m_rows->count() > 2) {
        QLayoutItem *item = m_rows->takeAt(1);
        // Later: the change may come from inside a row's own print button handler.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    m_waiting->setVisible(reports.isEmpty());
    QWidget *rows = m_rows->parentWidget();
    for (qsizetype index = 0; index < reports.size(); ++index) {
        if (index > 0)
            m_rows->insertWidget(m_rows->count() - 1, divider(rows));
        m_rows->insertWidget(m_rows->count() - 1, new ReportRow(reports.at(index), rows));
    }
}

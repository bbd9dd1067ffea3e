#include "features/home/presentation/widgets/report_table.h"

#include "features/home/presentation/widgets/report_row.h"
#include "features/home/presentation/widgets/table_columns.h"
#include "features/home/presentation/widgets/table_header_widget.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("rowDivider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    return line;
}

} // namespace

ReportTable::ReportTable(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("reportTable"));
    // A border, not a drop-shadow effect: an effect re-renders and blurs the whole card on
    // every repaint inside it, and the poll gauge in the header repaints four times a second.
    setStyleSheet(
        QStringLiteral("QFrame#reportTable { background: white; border-radius: 12px;"
                       " border: 1px solid #E0E0E0; border-bottom: 2px solid #D0D0D0; }"));
    setFixedWidth(table_columns::tableWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 8);
    column->setSpacing(0);
    column->addWidget(new TableHeader(this));
    column->addWidget(divider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reportScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget"
                                         " { background: white; }"));
    auto *rows = new QWidget(scroll);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_rows->addStretch();
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);

    Ref ref(CellContainer::current());
    showReports(ref.observe(reportListProvider, this,
                            [this](const QList<Report> &reports) { showReports(reports); }));
}

void ReportTable::showReports(const QList<Report> &reports)
{
    // At most 49 rows: building them afresh is cheap and keeps the order exactly the list's.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        // Later: the change may come from inside a row's own print button handler.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (qsizetype index = 0; index < reports.size(); ++index) {
        if (index > 0)
            m_rows->insertWidget(m_rows->count() - 1, divider(m_rows->parentWidget()));
        m_rows->insertWidget(m_rows->count() - 1,
                             new ReportRow(reports.at(index), m_rows->parentWidget()));
    }
}

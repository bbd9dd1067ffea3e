#pragma once

#include "core/features/home/domain/printer_state.h"
#include "core/features/home/domain/report_model.h"

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class ReportRow;
class TableHeader;

// The card with the table of received reports: the header, then one row per report, oldest at
// the top, divided by thin lines, scrolling when they do not fit. It takes the width it is given,
// up to its full width, and keeps the newest row in view unless the operator scrolled up.
// A row is built when its report is listed, changed in place and removed when it leaves: the
// other rows stay as they are.
class ReportTable final : public QFrame
{
    Q_OBJECT
public:
    explicit ReportTable(QWidget *parent = nullptr);
    // Its full width, which the page narrows to what the window leaves.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showReports();
    void placeRows(const QList<ReportRow *> &rows);
    void showStates();
    void relabel();
    void alignHeaderWithRows();

    TableHeader *m_header;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rows;
    QLabel *m_waiting;
    // What the cells hold, as last told.
    QList<Report> m_reports;
    QSet<QString> m_printingIds;
    QSet<QString> m_heldIds;
    QMap<QString, QDateTime> m_retries;
    PrinterState m_printer; // why held reports wait
    // The reports' rows in the list's order with their keys, and the lines between them.
    QList<ReportRow *> m_shown;
    QStringList m_keys;
    QList<QFrame *> m_dividers;
    // True while the newest row is in view (or nothing scrolls yet): new rows are then shown.
    bool m_followNewest = true;
};

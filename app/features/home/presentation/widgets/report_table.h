#pragma once

#include "features/home/domain/report_model.h"

#include <QFrame>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class TableHeader;

// The card with the table of received reports: the header, then one row per report, oldest at
// the top, divided by thin lines, scrolling when they do not fit. It takes the width it is given,
// up to its full width, and keeps the newest row in view unless the operator scrolled up.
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
    void showReports(const QList<Report> &reports);
    void relabel();
    void alignHeaderWithRows();

    TableHeader *m_header;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rows;
    QLabel *m_waiting;
    // True while the newest row is in view (or nothing scrolls yet): new rows are then shown.
    bool m_followNewest = true;
};

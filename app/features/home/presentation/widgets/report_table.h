#pragma once

#include "features/home/domain/report_model.h"

#include <QFrame>

class QVBoxLayout;

// The card with the table of received reports: the header, then one row per report, oldest at
// the top, divided by thin lines, scrolling when they do not fit.
class ReportTable final : public QFrame
{
    Q_OBJECT
public:
    explicit ReportTable(QWidget *parent = nullptr);

private:
    void showReports(const QList<Report> &reports);

    QVBoxLayout *m_rows;
};

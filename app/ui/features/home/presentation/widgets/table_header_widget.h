#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;
class ProgressGauge;

// The head of the report table: a line with a gauge of how far the current poll period has run
// and when the next check is, then the column headings.
class TableHeader final : public QWidget
{
    Q_OBJECT
public:
    explicit TableHeader(QWidget *parent = nullptr);

private:
    void relabel();
    void fitNextCheck();
    void showProgress();

    QStackedWidget *m_indicator;
    ProgressGauge *m_gauge;
    QLabel *m_nextCheck;
    QList<QLabel *> m_labels;
};

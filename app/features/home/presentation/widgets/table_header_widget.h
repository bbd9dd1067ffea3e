#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;
class ProgressGauge;

// The head row of the report table, with a gauge of how far the current poll period has run.
class TableHeader final : public QWidget
{
    Q_OBJECT
public:
    explicit TableHeader(QWidget *parent = nullptr);

private:
    void relabel();

    QStackedWidget *m_indicator;
    ProgressGauge *m_gauge;
    QList<QLabel *> m_labels;
};

#pragma once

#include <QWidget>

// A small circular gauge, filled clockwise from the top to a value from 0.0 to 1.0.
class ProgressGauge final : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressGauge(QWidget *parent = nullptr);
    void setValue(double value);
    double value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value = 0.0;
};

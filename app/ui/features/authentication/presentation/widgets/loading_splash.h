#pragma once

#include <QWidget>

class ClockTimer;
class QLabel;

// The loading view: a panel in the primary colour with a pulsing indicator and "general.loading".
class LoadingSplash final : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingSplash(QWidget *parent = nullptr);
    ~LoadingSplash() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void relabel();

    class PulseIndicator *m_indicator;
    QLabel *m_label;
};

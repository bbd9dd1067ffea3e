#pragma once

#include <QLabel>

// The saved poll delay at the bottom of the home screen: "<Delay>: <minutes><minute word>".
class DelayTextWidget final : public QLabel
{
    Q_OBJECT
public:
    explicit DelayTextWidget(QWidget *parent = nullptr);

private:
    void relabel();
    QString m_delay;
};

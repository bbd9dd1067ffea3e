#pragma once

#include "core/features/home/domain/printer_state.h"

#include <QWidget>

class QLabel;

// The chosen printer in the app bar: a coloured dot and its name with a short state ("Ready",
// "Out of paper"); the print system's own message is the tooltip and part of the accessible name.
class PrinterStatusChip final : public QWidget
{
    Q_OBJECT
public:
    explicit PrinterStatusChip(QWidget *parent = nullptr);

    void setScale(qreal factor);

private:
    void show(const PrinterState &state);
    void relabel();

    PrinterState m_state;
    QLabel *m_dot;
    QLabel *m_text;
    qreal m_fontSize;
};

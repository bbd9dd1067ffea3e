#pragma once

#include "core/features/home/domain/report_model.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// What the engine says of a listed report besides its printed flag.
struct ReportRowState
{
    bool printing = false;
    bool held = false;
    // When the automatic try runs, while one is pending.
    std::optional<QDateTime> nextTry;

    bool operator==(const ReportRowState &other) const = default;
};

// One report in the table: car number, driver, duration, start, end, a print button and the
// printed mark (✓ printed, ✗ failed, ◷ held for the printer, ↻ a try pending, nothing before the
// first attempt). The table changes a row in place when its report or state changes, so a row is
// built once for as long as its report is listed.
class ReportRow final : public QWidget
{
    Q_OBJECT
public:
    explicit ReportRow(Report report, QWidget *parent = nullptr);

    void setReport(const Report &report);
    void setState(const ReportRowState &state);
    // The texts of the language shown.
    void relabel();

private:
    void showFields();
    void showMark();
    void colourMark(const QString &name);
    void printAgain();

    Report m_report;
    ReportRowState m_state;
    QLabel *m_carNumber;
    QLabel *m_driverName;
    QLabel *m_duration;
    QLabel *m_start;
    QLabel *m_end;
    QPushButton *m_print;
    QLabel *m_mark;
    // The stylesheet's name for the mark's colour; "" leaves the text's colour.
    QString m_markColour;
};

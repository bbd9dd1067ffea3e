#pragma once

#include "features/home/domain/report_model.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;

// One report in the table: car number, driver, duration, start, end, a print button and the
// printed mark (✓ printed, ✗ failed, nothing before the first attempt).
class ReportRow final : public QWidget
{
    Q_OBJECT
public:
    explicit ReportRow(Report report, QWidget *parent = nullptr);

private:
    void relabel();
    void printAgain();
    void showPrinting(const QSet<QString> &printingIds);
    void showNextTry(const QMap<QString, QDateTime> &retries);
    void showHeld(const QSet<QString> &heldIds);
    void showMark();

    Report m_report;
    bool m_printing = false;
    std::optional<QDateTime> m_nextTry;
    bool m_held = false;
    QLabel *m_mark = nullptr;
    QLabel *m_duration;
};

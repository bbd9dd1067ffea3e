#pragma once

#include "core/features/home/domain/report_model.h"

#include <QDateTime>
#include <QWidget>

#include <array>
#include <optional>

class QBoxLayout;
class QPushButton;

// What the engine says of a listed report besides its printed flag.
struct ReportRowState
{
    bool printing = false;
    bool held = false;
    // While held: the translation key of the printer's state that holds it ("Out of paper"), or
    // none when the printer's own state does not say why.
    std::optional<QString> heldReasonKey;
    // When the automatic try runs, while one is pending.
    std::optional<QDateTime> nextTry;

    bool operator==(const ReportRowState &other) const = default;
};

// One report in the table: car number, driver, duration, start, end, a print button and the
// printed mark (✓ printed, ✗ failed, ◷ held for the printer, ↻ a try pending, nothing before the
// first attempt). Below a mark other than ✓ the row says its state in words ("Next try at
// 10:42", "Waiting: out of paper", "Printing…", "Not printed"), and that is also what a screen
// reader calls the mark. The table changes a row in place when its report or state changes, so a
// row is built once for as long as its report is listed.
//
// The texts and the mark are painted by the row itself, in the columns its layout gives them:
// a row is two widgets (itself and its print button), not eight polished ones. A screen reader
// still meets each text as a label of the row (report_row_accessible.h).
class ReportRow final : public QWidget
{
    Q_OBJECT
public:
    enum class Cell
    {
        CarNumber,
        DriverName,
        Duration,
        Start,
        End,
        Mark
    };
    static constexpr int cellCount = 6;

    explicit ReportRow(Report report, QWidget *parent = nullptr);

    void setReport(const Report &report);
    void setState(const ReportRowState &state);
    // The texts of the language shown.
    void relabel();

    // What a cell shows, what a screen reader calls it, and where it lies in the row.
    QString cellText(Cell cell) const;
    QString cellName(Cell cell) const;
    QRect cellRect(Cell cell) const;
    QPushButton *printButton() const { return m_print; }
    // The state in words under the mark; empty for a printed report and before the first try.
    QString stateWords() const { return m_stateWords; }
    // What the mark's tool tip says while it has one: the state in words.
    QString markToolTip() const { return m_stateWords; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Shown
    {
        QString text;
        QString name; // for a screen reader: the text, or the mark's meaning

        bool operator==(const Shown &other) const = default;
    };

    void showCell(Cell cell, const QString &text, const QString &name);
    void showCell(Cell cell, const QString &text) { showCell(cell, text, text); }
    void showFields();
    void showMark();
    void showStateWords(const QString &words);
    // The layout's index of a cell's column.
    static int itemIndex(Cell cell);
    void printAgain();

    Report m_report;
    ReportRowState m_state;
    QBoxLayout *m_layout;
    QPushButton *m_print;
    std::array<Shown, cellCount> m_shown;
    QColor m_markColour; // invalid: the text's colour
    QString m_stateWords;
    QColor m_wordsColour;
};

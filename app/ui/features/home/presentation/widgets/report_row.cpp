#include "ui/features/home/presentation/widgets/report_row.h"

#include "core/features/home/application/homepage_service.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/l10n/localization.h"
#include "ui/features/home/presentation/widgets/printer_icon.h"
#include "ui/features/home/presentation/widgets/report_row_accessible.h"
#include "ui/features/home/presentation/widgets/report_texts.h"
#include "ui/features/home/presentation/widgets/table_columns.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>

namespace {

using Cell = ReportRow::Cell;

constexpr std::array textCells{Cell::CarNumber, Cell::DriverName, Cell::Duration, Cell::Start,
                               Cell::End};
// As a label lays out its text: on the left, in the middle of the row, wrapped at words.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

// Where a text is drawn in its column: a gap before the next one.
QRect textRect(const QRect &column)
{
    return column.adjusted(0, 0, -std::min(table_columns::textGap, column.width() / 4), 0);
}

// The text as drawn in that width: wrapped between words, unless a word alone is wider than
// the column (then anywhere, rather than into the next column).
QString drawnText(const QFontMetrics &metrics, const QString &text, int width)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    const bool fits = std::all_of(words.begin(), words.end(), [&](const QString &word) {
        return metrics.horizontalAdvance(word) <= width;
    });
    return fits ? report_texts::keepWordsWhole(text) : text;
}

// The mark's colours by what it says, read from across the room.
const QColor printedColour(0x2E, 0x7D, 0x32);
const QColor failedColour(0xC6, 0x28, 0x28);
const QColor retryPendingColour(0xE0, 0x8A, 0x00);
const QColor heldColour(0x6D, 0x6D, 0x6D);
const QColor printingColour(0x00, 0x79, 0xB4);

std::size_t slot(Cell cell)
{
    return std::size_t(cell);
}

QFont markFontOf(const QWidget &row)
{
    QFont big = row.font();
    big.setPixelSize(30);
    big.setBold(true);
    return big;
}

// The state's words under the mark: a little smaller than the row's texts, wrapped at words.
QFont wordsFontOf(const QWidget &row)
{
    QFont small = row.font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    return small;
}
constexpr int wordsFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

int wordsHeight(const ReportRow &row, int width)
{
    const QString words = row.stateWords();
    if (words.isEmpty())
        return 0;
    return QFontMetrics(wordsFontOf(row))
        .boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), wordsFlags, words)
        .height();
}

// A column of the row that the row paints. It takes its share of the width as a label that
// ignores its text's width would, and is as tall as its text wrapped in that share: the row's
// layout so finds the row's height for its width.
class PaintedColumn final : public QLayoutItem
{
public:
    PaintedColumn(const ReportRow &row, Cell cell) : m_row(row), m_cell(cell) {}

    QSize sizeHint() const override { return {0, lineHeight()}; }
    QSize minimumSize() const override { return {0, m_cell == Cell::Mark ? lineHeight() : 0}; }
    QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return false; }
    void setGeometry(const QRect &rect) override { m_rect = rect; }
    QRect geometry() const override { return m_rect; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (m_cell == Cell::Mark)
            return lineHeight() + wordsHeight(m_row, width);
        const QString text = m_row.cellText(m_cell);
        if (text.isEmpty())
            return 0;
        const int textWidth = std::max(1, textRect(QRect(0, 0, width, 1)).width());
        const QFontMetrics metrics = m_row.fontMetrics();
        return metrics
            .boundingRect(QRect(0, 0, textWidth, 1 << 20), textFlags,
                          drawnText(metrics, text, textWidth))
            .height();
    }

private:
    int lineHeight() const
    {
        return m_cell == Cell::Mark ? QFontMetrics(markFontOf(m_row)).height()
                                    : m_row.fontMetrics().height();
    }

    const ReportRow &m_row;
    Cell m_cell;
    QRect m_rect;
};

// What the row says of its report beside a mark other than ✓, in the language shown.
QString stateWordsOf(const Report &report, const ReportRowState &state)
{
    if (state.held) {
        if (!state.heldReasonKey)
            return translate(QStringLiteral("printer_state.report_waiting"));
        QString reason = translate(*state.heldReasonKey);
        // Inside the sentence: "Waiting: out of paper" (a word in capitals stays so).
        if (reason.size() > 1 && reason.at(1).isLower())
            reason[0] = reason.at(0).toLower();
        return translate(QStringLiteral("general.row_waiting"), {reason});
    }
    if (state.printing)
        return translate(QStringLiteral("general.printing"));
    if (state.nextTry)
        return translate(QStringLiteral("general.next_try"),
                         {state.nextTry->toLocalTime().toString(QStringLiteral("HH:mm"))});
    if (report.printed() == false)
        return translate(QStringLiteral("general.not_printed"));
    return {};
}

} // namespace

ReportRow::ReportRow(Report report, QWidget *parent) : QWidget(parent), m_report(std::move(report))
{
    installReportRowAccessibility();
    setObjectName(QStringLiteral("reportRow"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(table_columns::sidePadding, 6, table_columns::sidePadding, 6);
    m_layout->setSpacing(0);
    // The columns, as the header has them: each takes its share of the row.
    m_layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Ignored, QSizePolicy::Minimum));
    m_layout->setStretch(0, table_columns::leading);
    const auto column = [this](Cell cell, int share) {
        m_layout->addItem(new PaintedColumn(*this, cell));
        m_layout->setStretch(m_layout->count() - 1, share);
    };
    column(Cell::CarNumber, table_columns::carNumber);
    column(Cell::DriverName, table_columns::driverName);
    column(Cell::Duration, table_columns::duration);
    column(Cell::Start, table_columns::start);
    column(Cell::End, table_columns::end);

    m_print = new QPushButton(this);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setIcon(printerIcon(Qt::white));
    m_print->setIconSize(QSize(22, 22));
    m_print->setFixedSize(table_columns::printButtonWidth, 36);
    m_print->setCursor(Qt::PointingHandCursor);
    connect(m_print, &QPushButton::clicked, this, &ReportRow::printAgain);
    // Aligned, the button keeps its size and its column takes the column's share, as the header's.
    m_layout->addWidget(m_print, table_columns::print + table_columns::gap,
                        Qt::AlignLeft | Qt::AlignVCenter);
    column(Cell::Mark, table_columns::printed);

    showFields();
    relabel();
}

int ReportRow::itemIndex(Cell cell)
{
    // The leading column comes first and the print button before the mark.
    return cell == Cell::Mark ? 7 : int(cell) + 1;
}

QString ReportRow::cellText(Cell cell) const
{
    return m_shown[slot(cell)].text;
}

QString ReportRow::cellName(Cell cell) const
{
    return m_shown[slot(cell)].name;
}

QRect ReportRow::cellRect(Cell cell) const
{
    return m_layout->itemAt(itemIndex(cell))->geometry();
}

bool ReportRow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QRect mark = cellRect(Cell::Mark);
        if (!m_stateWords.isEmpty() && mark.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_stateWords, this, mark);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // The texts' heights change with the font.
        m_layout->invalidate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ReportRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    for (const Cell cell : textCells) {
        const QRect rect = textRect(cellRect(cell));
        style()->drawItemText(&painter, rect, textFlags, palette(), isEnabled(),
                              drawnText(fontMetrics(), m_shown[slot(cell)].text, rect.width()),
                              QPalette::WindowText);
    }
    // The mark, and its words under it, in the middle of the row together.
    const QRect column = cellRect(Cell::Mark);
    const int words = wordsHeight(*this, column.width());
    // Words without a mark (a first print under way) stand in the middle on their own.
    const bool markShown = !m_shown[slot(Cell::Mark)].text.isEmpty() || words == 0;
    const int markHeight = markShown ? QFontMetrics(markFontOf(*this)).height() : 0;
    const int top = column.top() + std::max(0, (column.height() - markHeight - words) / 2);
    QPalette markPalette = palette();
    if (m_markColour.isValid())
        markPalette.setColor(QPalette::WindowText, m_markColour);
    painter.setFont(markFontOf(*this));
    style()->drawItemText(&painter, QRect(column.left(), top, column.width(), markHeight),
                          Qt::AlignCenter, markPalette, isEnabled(), m_shown[slot(Cell::Mark)].text,
                          QPalette::WindowText);
    if (words == 0)
        return;
    QPalette wordsPalette = palette();
    if (m_wordsColour.isValid())
        wordsPalette.setColor(QPalette::WindowText, m_wordsColour);
    painter.setFont(wordsFontOf(*this));
    style()->drawItemText(&painter, QRect(column.left(), top + markHeight, column.width(), words),
                          wordsFlags, wordsPalette, isEnabled(), m_stateWords,
                          QPalette::WindowText);
}

void ReportRow::setReport(const Report &report)
{
    if (report == m_report)
        return;
    m_report = report;
    showFields();
    relabel();
}

void ReportRow::setState(const ReportRowState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    relabel();
}

// Showing an equal text or name again would still relayout the table or tell a screen reader.
void ReportRow::showCell(Cell cell, const QString &text, const QString &name)
{
    Shown &shown = m_shown[slot(cell)];
    if (shown.text == text && shown.name == name)
        return;
    const bool renamed = shown.name != name;
    if (shown.text != text) {
        shown.text = text;
        update(cellRect(cell));
        // A longer text may wrap onto another line: the row's height is asked again.
        if (cell != Cell::Mark)
            m_layout->invalidate();
    }
    shown.name = name;
    if (renamed)
        announceReportRowCell(this, cell);
}

void ReportRow::showFields()
{
    showCell(Cell::CarNumber, m_report.carNumber().value_or(QString()));
    showCell(Cell::DriverName, m_report.driverName().value_or(QString()));
    showCell(Cell::Start, report_texts::shortDateTime(m_report.start().value_or(QString())));
    showCell(Cell::End, report_texts::shortDateTime(m_report.end().value_or(QString())));
}

void ReportRow::showMark()
{
    const std::optional<bool> printed = m_report.printed();
    // Big and coloured: it is read from across the room. Held back while the printer cannot
    // print, it goes out in its turn; with a try pending, it is not given up.
    const QString mark = m_state.held      ? QStringLiteral("◷")
                         : m_state.nextTry ? QStringLiteral("↻")
                         : !printed        ? QString()
                         : *printed        ? QStringLiteral("✓")
                                           : QStringLiteral("✗");
    const QColor colour = m_state.held      ? heldColour
                          : m_state.nextTry ? retryPendingColour
                          : !printed        ? QColor()
                          : *printed        ? printedColour
                                            : failedColour;
    if (colour != m_markColour) {
        m_markColour = colour;
        update(cellRect(Cell::Mark));
    }
    showStateWords(stateWordsOf(m_report, m_state));
    // A screen reader hears the words, or that it is printed.
    const QString name = !m_stateWords.isEmpty()   ? m_stateWords
                         : printed.value_or(false) ? translate(QStringLiteral("general.printed"))
                                                   : QString();
    showCell(Cell::Mark, mark, name);
}

void ReportRow::showStateWords(const QString &words)
{
    const QColor colour = m_state.held                  ? heldColour
                          : m_state.printing            ? printingColour
                          : m_state.nextTry             ? retryPendingColour
                          : m_report.printed() == false ? failedColour
                                                        : QColor();
    if (words == m_stateWords && colour == m_wordsColour)
        return;
    const bool taller = words != m_stateWords;
    m_stateWords = words;
    m_wordsColour = colour;
    update(cellRect(Cell::Mark));
    // More or fewer lines under the mark: the row's height is asked again.
    if (taller)
        m_layout->invalidate();
}

void ReportRow::relabel()
{
    showMark();
    showCell(Cell::Duration, report_texts::durationText(m_report.duration()));
    const QString printName = translate(QStringLiteral("general.print"));
    if (m_print->accessibleName() != printName)
        m_print->setAccessibleName(printName);
}

void ReportRow::printAgain()
{
    Ref ref(CellContainer::current());
    // A print the engine takes counts as under way before this returns, so the app bar holds its
    // settings button back at once; a refused press counts nothing.
    unawaited(ref.read(homePageControllerProvider)->printReport(m_report), "manual print");
}

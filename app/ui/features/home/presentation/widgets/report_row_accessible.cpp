/*
 * Presents a ReportRow to screen readers as seven children: six painted cells, each a
 * CellAccessible, with the row's real print button placed between End and Mark.
 * installReportRowAccessibility registers makeRowAccessible once, and that factory builds a
 * RowAccessible for each ReportRow Qt asks about. Each RowAccessible registers one CellAccessible
 * per cell and deletes them when it is destroyed. A cell asks its row for its name, rectangle and
 * visibility each time it is queried, and holds the row through a QPointer so it turns invalid
 * once the row is gone. announceReportRowCell looks up the row's interface and sends a NameChanged
 * event for one of its cells.
 */
#include "ui/features/home/presentation/widgets/report_row_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QPushButton>

#include <array>

namespace {

using Cell = ReportRow::Cell;

// The row's children in the order of the screen; the print button comes before the mark.
constexpr int printButtonIndex = 5;
// Child indexes 0 to 4 are CarNumber to End, 5 is the print button and 6 is Mark.
constexpr int childCount = ReportRow::cellCount + 1;

// A painted cell has no widget, so it answers every query through its row's public accessors and
// has no children of its own.
class CellAccessible final : public QAccessibleInterface
{
public:
    CellAccessible(ReportRow *row, Cell cell) : m_row(row), m_cell(cell) {}

    bool isValid() const override { return !m_row.isNull(); }
    // There is no QObject behind a cell; Qt knows it only by the id it was registered under.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_row ? m_row->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_row ? QAccessible::queryAccessibleInterface(m_row.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        // Only the name is given. For the mark it is the row's wording of its meaning, not the
        // glyph.
        if (!m_row || kind != QAccessible::Name)
            return {};
        return m_row->cellName(m_cell);
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!m_row)
            return {};
        // The row gives the cell's rectangle in its own coordinates, and Qt accessibility expects
        // screen coordinates, so the top left corner is mapped.
        const QRect local = m_row->cellRect(m_cell);
        return {m_row->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // A cell is hidden exactly when its row is gone or not visible.
        state.invisible = !m_row || !m_row->isVisible();
        state.readOnly = true;
        return state;
    }

private:
    QPointer<ReportRow> m_row;
    Cell m_cell;
};

class RowAccessible final : public QAccessibleWidget
{
public:
    explicit RowAccessible(ReportRow *row) : QAccessibleWidget(row), m_row(row)
    {
        // The registry owns them from here; this interface ends them.
        for (int index = 0; index < ReportRow::cellCount; ++index)
            m_cells[std::size_t(index)] =
                QAccessible::registerAccessibleInterface(new CellAccessible(row, Cell(index)));
    }
    ~RowAccessible() override
    {
        for (const QAccessible::Id id : m_cells)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return ::childCount; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == printButtonIndex)
            return QAccessible::queryAccessibleInterface(m_row->printButton());
        if (index < 0 || index >= ::childCount)
            return nullptr;
        // The button takes index 5, so later indexes shift down by one to reach the cell array:
        // index 6 gives cell 5 (Mark), and index 3 gives cell 3 (Duration).
        const int cell = index > printButtonIndex ? index - 1 : index;
        return QAccessible::accessibleInterface(m_cells[std::size_t(cell)]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // This is a linear search over all seven children, comparing interface pointers. The
        // button's interface comes from queryAccessibleInterface, which answers with the one Qt
        // keeps for that widget.
        for (int index = 0; index < ::childCount; ++index)
            if (this->child(index) == child)
                return index;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int index = 0; index < ::childCount; ++index) {
            QAccessibleInterface *candidate = child(index);
            // The rectangles and x, y are all in screen coordinates, so a hit test needs no
            // mapping.
            if (candidate && candidate->rect().contains(x, y))
                return candidate;
        }
        return nullptr;
    }

    // This gives announceReportRowCell the interface whose name changed.
    QAccessibleInterface *cell(Cell cell) const
    {
        return QAccessible::accessibleInterface(m_cells[std::size_t(cell)]);
    }

private:
    ReportRow *m_row;
    std::array<QAccessible::Id, ReportRow::cellCount> m_cells{};
};

// For anything other than a ReportRow it returns null, so Qt keeps looking for another interface.
QAccessibleInterface *makeRowAccessible(const QString &, QObject *object)
{
    if (auto *row = qobject_cast<ReportRow *>(object))
        return new RowAccessible(row);
    return nullptr;
}

} // namespace

void installReportRowAccessibility()
{
    // The static is initialised once, even across threads, so every row may call this while the
    // factory is installed only once.
    static const bool installed = [] {
        QAccessible::installFactory(makeRowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceReportRowCell(ReportRow *row, ReportRow::Cell cell)
{
    // When no assistive tool is listening, the lookup and the event are skipped.
    if (!QAccessible::isActive())
        return;
    // If the row's interface is not a RowAccessible, the cast yields null and nothing is
    // announced.
    auto *rowInterface = dynamic_cast<RowAccessible *>(QAccessible::queryAccessibleInterface(row));
    if (!rowInterface)
        return;
    QAccessibleEvent event(rowInterface->cell(cell), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

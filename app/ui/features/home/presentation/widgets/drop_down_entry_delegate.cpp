/*
 * Draws each drop-down entry as a main line with an optional smaller, grey detail line below it,
 * read from detailRole. paint and sizeHint share the same padding, gap and reduced detail font, so
 * the measured size matches what is drawn. widestEntry applies the same measurements across a
 * whole model, so a caller can widen the open list to fit it.
 */
#include "ui/features/home/presentation/widgets/drop_down_entry_delegate.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int paddingX = 12;
constexpr int paddingY = 6;
constexpr int detailGap = 2;

// The detail font is 85% of the base size. A point-sized font scales by points. A pixel-sized
// font, whose pointSizeF is -1, scales by pixels but never below 8: a 14 px font gives 14*85/100 =
// 11 px, while a 9 px font gives 7, which is raised to 8.
QFont detailFont(const QFont &base)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * 0.85);
    else
        font.setPixelSize(qMax(8, base.pixelSize() * 85 / 100));
    return font;
}

} // namespace

DropDownEntryDelegate::DropDownEntryDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void DropDownEntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // save and restore keep the font and pen changes below out of the painter the view goes on to
    // use for other items.
    painter->save();
    const bool current = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // Selection wins over hover when both flags are set; an entry with neither is filled white.
    painter->fillRect(option.rect, current   ? QColor(0xD6, 0xEE, 0xFA)
                                   : hovered ? QColor(0xF2, 0xF9, 0xFD)
                                             : QColor(Qt::white));
    const QRect content = option.rect.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const QFontMetrics metrics(option.font);
    painter->setFont(option.font);
    painter->setPen(QColor(0x21, 0x21, 0x21));
    // The main text takes only one line's height at the top of the padded area and is cut with an
    // ellipsis on the right when it is too wide.
    painter->drawText(QRect(content.left(), content.top(), content.width(), metrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                         content.width()));
    const QString detail = index.data(detailRole).toString();
    if (!detail.isEmpty()) {
        const QFont small = detailFont(option.font);
        const QFontMetrics smallMetrics(small);
        painter->setFont(small);
        painter->setPen(QColor(0x61, 0x61, 0x61));
        // The detail sits detailGap pixels under the main line and is elided in the middle, so
        // both ends of a long value stay visible.
        painter->drawText(QRect(content.left(), content.top() + metrics.height() + detailGap,
                                content.width(), smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(detail, Qt::ElideMiddle, content.width()));
    }
    painter->restore();
}

QSize DropDownEntryDelegate::sizeHint(const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const QFontMetrics metrics(option.font);
    const QFontMetrics smallMetrics(detailFont(option.font));
    const QString detail = index.data(detailRole).toString();
    const int width = qMax(metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()),
                           smallMetrics.horizontalAdvance(detail));
    // An empty detail adds neither the gap nor its line, matching paint, which then draws nothing
    // below the main text.
    const int height =
        metrics.height() + (detail.isEmpty() ? 0 : detailGap + smallMetrics.height());
    return {width + 2 * paddingX, height + 2 * paddingY};
}

int DropDownEntryDelegate::widestEntry(const QAbstractItemModel *model, const QFont &font)
{
    const QFontMetrics metrics(font);
    const QFontMetrics smallMetrics(detailFont(font));
    int widest = 0;
    // Only column 0 is measured. The result includes the horizontal padding but not the list's
    // scroll bar or frame, which the caller adds.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        widest =
            std::max({widest, metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()),
                      smallMetrics.horizontalAdvance(index.data(detailRole).toString())});
    }
    return widest + 2 * paddingX;
}

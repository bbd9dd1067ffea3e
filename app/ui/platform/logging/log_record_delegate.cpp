/*
 * Paints each log record as a rounded card with a soft shadow, a title of at most two elided lines
 * from the display text, and a grey one-line subtitle from SubtitleRole. The layout is fixed per
 * row: the subtitle always sits below room for two title lines, and sizeHint gives every record
 * that same height.
 */
#include "ui/platform/logging/log_record_delegate.h"

#include "ui/platform/logging/log_record_list_model.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace {

constexpr int cardMarginX = 12;
constexpr int cardMarginY = 6;
constexpr int cardPaddingX = 16;
constexpr int cardPaddingY = 10;
constexpr int cornerRadius = 10;
constexpr int titleLines = 2;
constexpr int subtitleGap = 4;

QFont titleFont(const QFont &base)
{
    QFont font = base;
    // A font sized in pixels reports a point size of -1; it is then used unchanged instead of
    // being given a size near zero.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() + 1);
    return font;
}

} // namespace

QStringList fitTextToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // A record's own line breaks do not count: the title is one wrapped paragraph.
    const QString flat = text.simplified();
    const QFontMetrics metrics(font);
    QStringList lines;
    QTextLayout layout(flat, font);
    layout.beginLayout();
    // With maxLines 0 or less the loop never runs and the list is empty.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A line's start and length are only known once its width has been set.
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, elided to one width. Example with
        // maxLines 2: a text needing three lines gives line one as laid out, then lines two and
        // three as one string cut with an ellipsis; a text fitting on one line stops when the
        // second createLine is invalid.
        if (lines.size() == maxLines - 1) {
            lines.append(metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

void LogRecordDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect card = option.rect.adjusted(cardMarginX, cardMarginY, -cardMarginX, -cardMarginY);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 18));
    // The shadow is the card shape shifted 2 px down in translucent black, drawn first so the card
    // covers all of it but its lower edge.
    painter->drawRoundedRect(card.translated(0, 2), cornerRadius, cornerRadius);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->setBrush(selected ? QColor(0xE5, 0xF4, 0xFC) : QColor(Qt::white));
    painter->setPen(QColor(0xE3, 0xE3, 0xE3));
    painter->drawRoundedRect(card, cornerRadius, cornerRadius);

    const QRect content = card.adjusted(cardPaddingX, cardPaddingY, -cardPaddingX, -cardPaddingY);
    const QFont title = titleFont(option.font);
    const QFontMetrics titleMetrics(title);
    painter->setFont(title);
    painter->setPen(QColor(0x21, 0x21, 0x21));
    int y = content.top();
    const QString message = index.data(Qt::DisplayRole).toString();
    for (const QString &line : fitTextToLines(message, title, content.width(), titleLines)) {
        painter->drawText(QRect(content.left(), y, content.width(), titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.lineSpacing();
    }

    const QFontMetrics subtitleMetrics(option.font);
    const QString subtitle = subtitleMetrics.elidedText(
        index.data(LogRecordListModel::SubtitleRole).toString(), Qt::ElideRight, content.width());
    painter->setFont(option.font);
    painter->setPen(QColor(0x75, 0x75, 0x75));
    // The subtitle is placed as if the title had both lines, so a one-line title leaves a gap
    // rather than moving the subtitle up.
    painter->drawText(QRect(content.left(),
                            content.top() + titleLines * titleMetrics.lineSpacing() + subtitleGap,
                            content.width(), subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    painter->restore();
}

QSize LogRecordDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Example: a title line spacing of 20 and a base font height of 16 give 2*20 + 4 + 16 +
    // 2*(10+6) = 92.
    const int height = titleLines * QFontMetrics(titleFont(option.font)).lineSpacing() +
                       subtitleGap + QFontMetrics(option.font).height() +
                       2 * (cardPaddingY + cardMarginY);
    // No width of its own: an entry is as wide as the list, whatever width the list had before.
    return {0, height};
}

#pragma once

#include <QStyledItemDelegate>

// Draws a log record as a card: the message on at most two lines, cut with an ellipsis, and
// the level below it.
class LogRecordDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The text as it fits on at most maxLines lines of the given width; the last line ends with an
// ellipsis when the text is longer.
QStringList fitTextToLines(const QString &text, const QFont &font, int width, int maxLines);

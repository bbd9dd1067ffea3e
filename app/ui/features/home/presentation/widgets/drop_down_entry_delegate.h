#pragma once

#include <QStyledItemDelegate>

// An entry of an open drop-down list: its text and, smaller and grey below it, an optional
// detail (the detailRole). The current entry is highlighted with dark text, the others white.
class DropDownEntryDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int detailRole = Qt::UserRole + 100;

    explicit DropDownEntryDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The width that shows the whole of every entry of the model.
    static int widestEntry(const QAbstractItemModel *model, const QFont &font);
};

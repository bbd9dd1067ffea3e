/*
 * Paints a printer outline on a transparent 48 by 48 pixmap with a round-capped pen of the given
 * colour and returns it as an icon. Only the sheet coming out of the body is filled.
 */
#include "ui/features/home/presentation/widgets/printer_icon.h"

#include <QPainter>
#include <QPixmap>

QIcon printerIcon(const QColor &colour)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(14, 6, 20, 12));              // the paper tray
    painter.drawRoundedRect(QRectF(5, 17, 38, 18), 4, 4); // the body
    painter.setBrush(colour);
    painter.drawRect(QRectF(14, 28, 20, 14)); // the sheet coming out
    painter.setBrush(Qt::transparent);
    return QIcon(pixmap);
}

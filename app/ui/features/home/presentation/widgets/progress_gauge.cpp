#include "ui/features/home/presentation/widgets/progress_gauge.h"

#include <QPainter>

namespace {
constexpr int side = 16;
constexpr double stroke = 2.0;
} // namespace

ProgressGauge::ProgressGauge(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timerProgress"));
    setFixedSize(side, side);
}

void ProgressGauge::setValue(double value)
{
    const double bounded = qBound(0.0, value, 1.0);
    // An idle station sets the same value every second: nothing to paint then.
    if (bounded == m_value)
        return;
    m_value = bounded;
    update();
}

void ProgressGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(QColor(0x00, 0x97, 0xE0), stroke, Qt::SolidLine, Qt::FlatCap));
    // Angles in 1/16 degree, counter-clockwise positive: start at 12 o'clock, go clockwise.
    painter.drawArc(ring, 90 * 16, -int(m_value * 360 * 16));
}

/*
 * Draws a report as a one-page A4 PDF held in memory. renderReportPdf sets page size, orientation
 * and margins from the PdfLayout, frames the area inside the margins, and scales the painter by
 * the layout's scale. It then hands over to drawContent, which writes the title, a table of the
 * report's fields, and either a speed chart (digitacho, landscape) or an empty remarks box
 * (formal, portrait). drawContent ends with a footer line repeating the layout. Every position is
 * in dots at kResolution, converted from millimetres by mm().
 */
#include "report_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRandomGenerator>

namespace {

constexpr int kResolution = 300; // dots per inch of the painter's coordinates
const QString kFontFamily = QStringLiteral("Noto Sans CJK JP");

double mm(double millimetres)
{
    // Converts millimetres to dots through inches. For example, mm(25.4) is 300 dots and mm(8) is
    // about 94.5 dots.
    return millimetres * kResolution / 25.4;
}

QFont font(double points, bool bold = false)
{
    QFont result(kFontFamily);
    result.setPointSizeF(points);
    result.setBold(bold);
    return result;
}

QString durationText(int minutes)
{
    // For example, 135 minutes fills the three placeholders with 2, 15 and 135.
    return QStringLiteral("%1時間%2分 (%3 分)").arg(minutes / 60).arg(minutes % 60).arg(minutes);
}

QString layoutText(const PdfLayout &layout)
{
    return QStringLiteral("余白 (mm): 上 %1 / 下 %2 / 左 %3 / 右 %4   倍率: %5   種類: %6")
        .arg(layout.topMm)
        .arg(layout.bottomMm)
        .arg(layout.leftMm)
        .arg(layout.rightMm)
        .arg(layout.scale)
        .arg(layout.type == ReportType::Digitacho ? QStringLiteral("digitacho")
                                                  : QStringLiteral("formal"));
}

// A speed trace like a tachograph's, the same for the same report.
void drawSpeedChart(QPainter &painter, const QRectF &box, const SimulatedReport &report)
{
    painter.drawRect(box);
    painter.setFont(font(8));
    painter.drawText(box.adjusted(mm(2), mm(1), 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("速度 (km/h)"));
    // The generator is seeded from the hash of the report id, so one id always yields the same
    // sequence and thus the same trace.
    QRandomGenerator random(qHash(report.id));
    QPainterPath trace;
    const int points = 120;
    double speed = 0;
    for (int i = 0; i <= points; ++i) {
        // Each of the 121 points moves the speed by -12 to 12 (bounded excludes its upper end) and
        // clamps it to 0..90. A speed of 90 reaches only 90% of the box height, so the trace stays
        // below the top edge.
        speed = qBound(0.0, speed + random.bounded(-12, 13), 90.0);
        const QPointF point(box.left() + box.width() * i / points,
                            box.bottom() - box.height() * 0.9 * speed / 90.0);
        if (i == 0)
            trace.moveTo(point);
        else
            trace.lineTo(point);
    }
    painter.drawPath(trace);
}

void drawContent(QPainter &painter, const SimulatedReport &report, const PdfLayout &layout,
                 const QSizeF &area)
{
    const bool digitacho = layout.type == ReportType::Digitacho;
    double y = mm(8);
    const double x = mm(8);

    painter.setFont(font(20, true));
    // drawText at a point places the text's baseline there, so the title sits 7 mm below y.
    painter.drawText(QPointF(x, y + mm(7)), digitacho ? QStringLiteral("運行記録 (デジタコ)")
                                                      : QStringLiteral("運行日報"));
    y += mm(16);

    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("車両番号"), report.carNumber},
        {QStringLiteral("運転者"), report.driverName},
        {QStringLiteral("開始"), serviceTimeText(report.start)},
        {QStringLiteral("終了"), serviceTimeText(report.end)},
        {QStringLiteral("運転時間"), durationText(report.durationMinutes)},
        {QStringLiteral("レポート ID"), report.id},
    };
    painter.setFont(font(12));
    const double rowHeight = mm(8);
    // Each row takes 8 mm, with its text 5.5 mm down and a rule 150 mm wide under it. The six rows
    // take 48 mm in all.
    for (const auto &[label, value] : rows) {
        painter.drawText(QPointF(x, y + mm(5.5)), label);
        painter.drawText(QPointF(x + mm(35), y + mm(5.5)), value);
        painter.drawLine(QPointF(x, y + rowHeight), QPointF(x + mm(150), y + rowHeight));
        y += rowHeight;
    }
    y += mm(6);

    if (digitacho) {
        drawSpeedChart(painter, QRectF(x, y, mm(230), mm(45)), report);
    } else {
        const QRectF remarks(x, y, mm(150), mm(60));
        painter.drawRect(remarks);
        painter.setFont(font(8));
        painter.drawText(remarks.adjusted(mm(2), mm(1), 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("備考"));
    }

    painter.setFont(font(8));
    // The painter is already scaled, while area is in unscaled dots, so the height is divided by
    // the scale first. The footer then lands 6 mm times the scale above the bottom of the margin
    // area.
    painter.drawText(QPointF(x, area.height() / layout.scale - mm(6)), layoutText(layout));
}

} // namespace

QByteArray renderReportPdf(const SimulatedReport &report, const PdfLayout &layout)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and painter live in this inner scope. The painter therefore ends and the
        // writer finishes the file into the buffer before pdf is returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setCreator(QStringLiteral("TARV service simulator"));
        writer.setTitle(QStringLiteral("Report ") + report.id);
        // The margins come straight from the layout in millimetres, with no minimum margins given.
        const QPageLayout page(
            QPageSize(QPageSize::A4),
            layout.type == ReportType::Digitacho ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(layout.leftMm, layout.topMm, layout.rightMm, layout.bottomMm),
            QPageLayout::Millimeter, QMarginsF());
        writer.setPageLayout(page);

        QPainter painter(&writer);
        // The painter's origin is the corner inside the margins: the frame marks them.
        const QSizeF area = page.paintRectPixels(kResolution).size();
        // The 0.3 mm pen is set before scaling, so the frame line keeps that width whatever the
        // scale.
        painter.setPen(QPen(Qt::black, mm(0.3)));
        painter.drawRect(QRectF(QPointF(0, 0), area));

        // Clipping to the margin area keeps scaled-up content out of the margins. The scale is
        // applied after the frame is drawn, so the frame itself is never scaled.
        painter.setClipRect(QRectF(QPointF(0, 0), area));
        painter.scale(layout.scale, layout.scale);
        drawContent(painter, report, layout, area);
    }
    return pdf;
}

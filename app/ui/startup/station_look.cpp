/*
 * Sets the application-wide palette, font and stylesheet; the stylesheet is read once from the
 * built-in resources and is applied only when it differs from the current one.
 */
#include "ui/startup/station_look.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QWidget>

namespace {

QString stationStyleSheet()
{
    QFile file(QStringLiteral(":/assets/style/station.qss"));
    // Built into the program: missing only when the build left it out.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("The station's stylesheet %s cannot be read: %s", qPrintable(file.fileName()),
                 qPrintable(file.errorString()));
        // An empty sheet then takes its place, so the application runs without the station's
        // stylesheet rules.
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

void applyStationLook()
{
    // instance() may be a plain QCoreApplication, which has no stylesheet; debug builds stop here,
    // and release builds return.
    auto *application = qobject_cast<QApplication *>(QApplication::instance());
    Q_ASSERT(application);
    if (!application)
        return;
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x97, 0xE0));
    QApplication::setPalette(palette);
    QFont font = QApplication::font();
    const QString cjk = QStringLiteral("Noto Sans CJK JP");
    // The CJK family goes first, with the former family kept as fallback; checking the first
    // family keeps a second call from adding it again.
    if (font.families().value(0) != cjk) {
        font.setFamilies({cjk, font.family()});
        QApplication::setFont(font);
    }
    // Setting it again would re-polish every widget for nothing.
    static const QString sheet = stationStyleSheet();
    if (application->styleSheet() != sheet)
        application->setStyleSheet(sheet);
}

void repolish(QWidget *widget)
{
    // Unpolish before polish, so the style recomputes the rules from the current property values.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

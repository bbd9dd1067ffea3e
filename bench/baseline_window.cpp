// The smallest Qt Widgets programs that open the station's window: 1000 by 600 at the same place.
// Without arguments the window is empty; with --text it draws what the station's first screen
// draws, the loading text in Japanese in the station's font, white on its blue. Their start-up
// time and memory are the baselines of the station's.
#include "first_frame_probe.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    FirstFrameProbe::installIfRequested();

    QMainWindow window;
    if (QApplication::arguments().contains(QStringLiteral("--text"))) {
        QFont font = QApplication::font();
        font.setFamilies({QStringLiteral("Noto Sans CJK JP"), font.family()});
        QApplication::setFont(font);
        auto *text = new QLabel(QStringLiteral("読み込み中…"));
        text->setAlignment(Qt::AlignCenter);
        text->setAutoFillBackground(true);
        QPalette palette = text->palette();
        palette.setColor(QPalette::Window, QColor(0x00, 0x97, 0xE0));
        palette.setColor(QPalette::WindowText, Qt::white);
        text->setPalette(palette);
        window.setCentralWidget(text);
    }
    const QSize size(1000, 600);
    const QPoint origin(250, 150); // from the screen's bottom-left corner, as the station places it
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->geometry()
                             : QRect(0, 0, 1280, 800);
    window.resize(size);
    window.move(screen.left() + origin.x(),
                std::max(screen.top(), screen.bottom() + 1 - origin.y() - size.height()));
    window.show();
    return application.exec();
}

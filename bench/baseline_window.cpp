// The smallest Qt Widgets program that opens the station's window: 1000 by 600 at the same place,
// nothing inside. Its start-up time and memory are the baseline of the station's.
#include "first_frame_probe.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    FirstFrameProbe::installIfRequested();

    QMainWindow window;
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

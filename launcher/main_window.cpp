#include "main_window.h"

#include "generated_plugin_registrant.h"

#include "core/platform/plugins/plugin_registry.h"

#include <QGuiApplication>
#include <QScreen>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
}

void MainWindow::awakeFromNib(PluginRegistry &registry)
{
    // The origin counts from the bottom-left corner of the screen, as the macOS frame does.
    const QRect available = QGuiApplication::primaryScreen()
                                ? QGuiApplication::primaryScreen()->geometry()
                                : QRect(0, 0, 1280, 800);
    const int top = available.bottom() + 1 - origin.y() - size.height();
    resize(size);
    move(available.left() + origin.x(), std::max(available.top(), top));
    update();

    registry.setHostView(this);
    RegisterGeneratedPlugins(registry);
}

void MainWindow::bringToFront()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

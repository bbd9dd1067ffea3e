#pragma once

#include <QMainWindow>

class PluginRegistry;

// The one window of the station. Loading it places it, registers the plug-ins with the
// registry it hosts and lets the App library start inside it.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    void awakeFromNib(PluginRegistry &registry);
    // Shown, restored if minimised, raised and activated (a second start of the program asks).
    void bringToFront();

    static constexpr QPoint origin{250, 150}; // from the screen's bottom-left corner
    static constexpr QSize size{1000, 600};
};

#pragma once

#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>

class QWidget;

// The host window the launcher opened: its title, its minimum size and the root view it shows.
class WindowPlugin
{
public:
    virtual ~WindowPlugin() = default;

    virtual QCoro::Task<void> setTitle(QString title) = 0;
    virtual QCoro::Task<void> setMinimumSize(QSize size) = 0;
    // Takes ownership of the view and shows it as the window's content.
    virtual void showRootView(QWidget *view) = 0;
};

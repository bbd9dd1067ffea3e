#include "fake_window.h"

QCoro::Task<void> FakeWindow::setTitle(QString newTitle)
{
    title = newTitle;
    co_return;
}

QCoro::Task<void> FakeWindow::setMinimumSize(QSize size)
{
    minimumSize = size;
    co_return;
}

void FakeWindow::showRootView(QWidget *view)
{
    rootView = view;
}

#pragma once

#include "core/platform/plugins/window_plugin.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

// A window that keeps what it was asked to show, for the start-up test.
class FakeWindow final : public WindowPlugin
{
public:
    QCoro::Task<void> setTitle(QString title) override;
    QCoro::Task<void> setMinimumSize(QSize size) override;
    void showRootView(QWidget *view) override;

    QString title;
    QSize minimumSize;
    QPointer<QWidget> rootView;
};

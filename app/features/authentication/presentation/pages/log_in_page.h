#pragma once

#include <QWidget>

// The login screen.
class LogInPage final : public QWidget
{
    Q_OBJECT
public:
    explicit LogInPage(QWidget *parent = nullptr);
};

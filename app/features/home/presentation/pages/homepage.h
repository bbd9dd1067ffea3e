#pragma once

#include <QWidget>

// The home screen.
class HomePage final : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
};

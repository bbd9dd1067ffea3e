#pragma once

#include <QWidget>

// The first screen: waits for the sign-in state, then sends the station to its screen.
class AuthCheckPage final : public QWidget
{
    Q_OBJECT
public:
    explicit AuthCheckPage(QWidget *parent = nullptr);
};

#pragma once

#include <QLabel>

// The application's version (appVersionProvider), centred; follows the cell.
class AppVersionWidget final : public QLabel
{
    Q_OBJECT
public:
    explicit AppVersionWidget(QWidget *parent = nullptr);
};

#pragma once

#include <QWidget>

class QVBoxLayout;

// The lasting notices of the station's health that no other view of the home screen shows (a
// module of the station that cannot be loaded), one line each, for as long as each lasts.
class HealthNoticesView final : public QWidget
{
    Q_OBJECT
public:
    explicit HealthNoticesView(QWidget *parent = nullptr);

private:
    void showNotices();

    QVBoxLayout *m_layout;
};

#pragma once

#include "core/platform/cells/cells.h"

#include <QWidget>

class QPushButton;

// The home screen's actions in the top bar, left to right: the log page (only once switched on),
// the printer settings (inert while a print runs) and the logout.
class AppBarActions final : public QWidget
{
    Q_OBJECT
public:
    explicit AppBarActions(QWidget *parent = nullptr);

    // Scales the labels for the bar's fit; 1 is the natural size.
    void setScale(qreal factor);

private:
    void relabel();
    void openLogs();
    void openSettings();
    void confirmLogout();
    void showPrinting(bool printing);
    Ref ref() const { return Ref(*m_container); }

    CellContainer *m_container;
    QPushButton *m_logs;
    QPushButton *m_settings;
    QPushButton *m_logout;
    qreal m_baseFontSize;
};

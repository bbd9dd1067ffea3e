#pragma once

#include <QWidget>

class AppBarActions;
class PrinterStatusChip;
class PrintingAnimation;
class QHBoxLayout;
class QLabel;

// The top bar of the screens: the product title on the left, with the printing animation while
// a print runs; on the right the language switch (login screen) or the chosen printer's state and
// the home screen's actions.
// The row shrinks as a whole when the window is too narrow for it.
class PrintAppBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int preferredHeight = 80;

    // showActions: the home screen's action buttons instead of the language switch.
    explicit PrintAppBar(bool showActions, QWidget *parent = nullptr);

    bool showActions() const { return m_showActions; }
    QHBoxLayout *rightGroup() const { return m_rightGroup; }
    // 1 while the row fits at its natural size, less once it has been shrunk to fit.
    qreal scale() const { return m_scale; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void fitRow();
    void applyScale(qreal factor);

    const bool m_showActions;
    QHBoxLayout *m_row;
    QHBoxLayout *m_rightGroup;
    QLabel *m_title;
    PrintingAnimation *m_animation = nullptr;
    PrinterStatusChip *m_printerStatus = nullptr;
    AppBarActions *m_actions = nullptr;
    QWidget *m_languages = nullptr;
    qreal m_titleFontSize;
    qreal m_scale = 1;
    bool m_fitting = false;
};

#pragma once

#include <QWidget>

class QHBoxLayout;

// The top bar of the screens: the product title on the left; on the right the language switch
// (login screen) or the home screen's actions.
class PrintAppBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int preferredHeight = 80;

    // showActions: the home screen's action buttons instead of the language switch.
    explicit PrintAppBar(bool showActions, QWidget *parent = nullptr);

    bool showActions() const { return m_showActions; }
    // Where the home screen's form puts its actions (empty in the login form).
    QHBoxLayout *rightGroup() const { return m_rightGroup; }

private:
    const bool m_showActions;
    QHBoxLayout *m_rightGroup;
};

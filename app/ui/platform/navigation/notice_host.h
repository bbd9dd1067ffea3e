#pragma once

#include <QWidget>

class QVBoxLayout;

// The strip at the bottom of the root view where notices appear, one at a time.
class NoticeHost final : public QWidget
{
    Q_OBJECT
public:
    explicit NoticeHost(QWidget *parent = nullptr);
    // Shows the notice widget (taking ownership) in place of the current one, if any.
    void show(QWidget *notice);
    QWidget *currentNotice() const;
    void removeCurrent();

private:
    QVBoxLayout *m_layout;
};

#pragma once

#include <QScrollArea>

// A scroll area that asks for the whole size of its content, so that a window holding it is as
// large as the content where there is room, and scrolls only where there is not.
class FittingScrollArea final : public QScrollArea
{
    Q_OBJECT
public:
    explicit FittingScrollArea(QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

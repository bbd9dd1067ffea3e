#pragma once

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class PrintingAnimation;
class QHBoxLayout;
class QLabel;

// The top bar of the screens: the product title on the left, with the printing animation while
// a print runs; on the right the language switch (login screen) or the chosen printer's state and
// the home screen's actions.
// The row shrinks as a whole when the window is too narrow for it.
// The parts on the right and the animation's cue belong to the feature that owns them: it
// registers them with setFeatureParts, so that this shared widget knows no feature.
class PrintAppBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int preferredHeight = 80;
    // Shrinks a part to the bar's fit; 1 is its natural size.
    using Scaler = std::function<void(qreal factor)>;
    // Adds a feature's parts to a bar being built (its showActions() says which screen it serves).
    using FeatureParts = std::function<void(PrintAppBar &bar)>;

    // showActions: the home screen's action buttons instead of the language switch.
    explicit PrintAppBar(bool showActions, QWidget *parent = nullptr);

    static void setFeatureParts(FeatureParts parts);

    bool showActions() const { return m_showActions; }
    QHBoxLayout *rightGroup() const { return m_rightGroup; }
    // The printing animation beside the title (home screen only, else null).
    PrintingAnimation *animation() const { return m_animation; }
    // Adds part at the right end of the row, shrunk by scale when the row does not fit.
    void addRightPart(QWidget *part, Scaler scale);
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
    std::vector<Scaler> m_partScalers;
    qreal m_titleFontSize;
    qreal m_scale = 1;
    bool m_fitting = false;
};

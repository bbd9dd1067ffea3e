#pragma once

#include <QImage>
#include <QWidget>

#include <chrono>
#include <memory>

class ClockTimer;
struct LottieLibrary;
struct Lottie_Animation_S;

// Plays a vector animation asset in a loop at a fixed size. Frames are rendered only while the
// widget is visible: a hidden animation costs no CPU. Without the animation library (it is loaded
// by the first animation made) or a valid asset, it stays empty and says why in the log.
class PrintingAnimation final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 50;

    explicit PrintingAnimation(
        const QString &assetPath = QStringLiteral(":/assets/json/printer.json"),
        QWidget *parent = nullptr);
    ~PrintingAnimation() override;

    bool isLoaded() const { return m_animation != nullptr; }
    // How many frames have been rendered so far.
    qint64 renderedFrames() const { return m_renderedFrames; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void nextFrame();

    const LottieLibrary *m_library = nullptr;
    Lottie_Animation_S *m_animation = nullptr; // owned
    std::unique_ptr<ClockTimer> m_timer;
    std::chrono::milliseconds m_timerPeriod{33};
    QImage m_frame;
    size_t m_frameNumber = 0;
    qint64 m_renderedFrames = 0;
};

/*
 * Plays a Lottie animation file in a fixed square widget that lets mouse events pass through. The
 * constructor loads the file with rlottie and sizes an off-screen image for the widget's pixel
 * ratio. Showing the widget starts a repeating clock timer at the animation's frame rate, each
 * tick renders the next frame into the image and asks for a repaint, and hiding stops the timer.
 * When the file cannot be read or holds no valid animation, the widget draws nothing and its timer
 * is never started.
 */
#include "common_widgets/printing_animation.h"

#include "platform/clock/clock.h"

#include <QDebug>
#include <QFile>
#include <QPainter>

#include <rlottie.h>

#include <chrono>

PrintingAnimation::PrintingAnimation(const QString &assetPath, QWidget *parent)
    : QWidget(parent), m_timer(appClock().createTimer())
{
    setObjectName(QStringLiteral("printingAnimation"));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    QFile file(assetPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "The printing animation" << assetPath
                             << "cannot be read:" << file.errorString();
        return;
    }
    // The key names the asset in rlottie's cache; caching off keeps one copy, ours.
    m_animation = rlottie::Animation::loadFromData(file.readAll().toStdString(),
                                                   assetPath.toStdString(), std::string(), false);
    // Zero frames would make the modulo in nextFrame divide by zero, and a frame rate of zero or
    // less gives no usable timer period.
    if (!m_animation || m_animation->totalFrame() == 0 || m_animation->frameRate() <= 0) {
        qWarning().noquote() << "The printing animation" << assetPath << "is not a valid animation";
        m_animation.reset();
        return;
    }
    // The buffer is in device pixels: at a ratio of 2 it is twice side in each direction and still
    // paints over side logical pixels.
    m_frame = QImage(side * devicePixelRatio(), side * devicePixelRatio(),
                     QImage::Format_ARGB32_Premultiplied);
    m_frame.setDevicePixelRatio(devicePixelRatio());
    // One frame's length in whole milliseconds, at least 1: 30 fps gives 33 ms, 60 fps gives 17 ms
    // (16.67 rounded).
    m_timerPeriod =
        std::chrono::milliseconds(std::max<qint64>(1, qRound64(1000.0 / m_animation->frameRate())));
    connect(m_timer.get(), &ClockTimer::timeout, this, &PrintingAnimation::nextFrame);
    m_timer->setSingleShot(false);
}

PrintingAnimation::~PrintingAnimation() = default;

void PrintingAnimation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_animation)
        return;
    // Renders one frame at once, so the first paint has content before the first tick.
    nextFrame();
    m_timer->start(m_timerPeriod);
}

void PrintingAnimation::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void PrintingAnimation::nextFrame()
{
    // A tick that arrives while hidden, or without an animation, stops the timer instead of
    // rendering.
    if (!m_animation || !isVisible()) {
        m_timer->stop();
        return;
    }
    // Cleared first so pixels the frame leaves untouched stay transparent and the previous frame
    // does not show through.
    m_frame.fill(Qt::transparent);
    // The surface wraps the image's own pixels and row stride, so rendering writes straight into
    // m_frame.
    m_animation->renderSync(
        m_frameNumber, rlottie::Surface(reinterpret_cast<uint32_t *>(m_frame.bits()),
                                        m_frame.width(), m_frame.height(), m_frame.bytesPerLine()));
    ++m_renderedFrames;
    // Wraps to the start: with 60 frames, frame 59 is followed by frame 0.
    m_frameNumber = (m_frameNumber + 1) % m_animation->totalFrame();
    update();
}

void PrintingAnimation::paintEvent(QPaintEvent *)
{
    if (!m_animation)
        return;
    QPainter painter(this);
    // Stretches the image over the widget's rect; with its pixel ratio set, it maps one to one on
    // the device.
    painter.drawImage(rect(), m_frame);
}

#include "ui/common_widgets/printing_animation.h"

#include "core/platform/clock/clock.h"
#include "ui/common_widgets/lottie_library.h"

#include <QDebug>
#include <QFile>
#include <QPainter>

#include <chrono>

PrintingAnimation::PrintingAnimation(const QString &assetPath, QWidget *parent)
    : QWidget(parent), m_timer(appClock().createTimer())
{
    setObjectName(QStringLiteral("printingAnimation"));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    QString failure;
    m_library = lottieLibrary(&failure);
    if (!m_library) {
        qWarning().noquote() << "The printing animation is left out: its library cannot be loaded:"
                             << failure;
        return;
    }
    QFile file(assetPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "The printing animation" << assetPath
                             << "cannot be read:" << file.errorString();
        return;
    }
    // The key names the asset in the library's model cache, where it has one.
    m_animation =
        m_library->fromData(file.readAll().constData(), assetPath.toUtf8().constData(), "");
    if (!m_animation || m_library->totalFrame(m_animation) == 0 ||
        m_library->frameRate(m_animation) <= 0) {
        qWarning().noquote() << "The printing animation" << assetPath << "is not a valid animation";
        if (m_animation)
            m_library->destroy(m_animation);
        m_animation = nullptr;
        return;
    }
    m_frame = QImage(side * devicePixelRatio(), side * devicePixelRatio(),
                     QImage::Format_ARGB32_Premultiplied);
    m_frame.setDevicePixelRatio(devicePixelRatio());
    m_timerPeriod = std::chrono::milliseconds(
        std::max<qint64>(1, qRound64(1000.0 / m_library->frameRate(m_animation))));
    connect(m_timer.get(), &ClockTimer::timeout, this, &PrintingAnimation::nextFrame);
    m_timer->setSingleShot(false);
}

PrintingAnimation::~PrintingAnimation()
{
    if (m_animation)
        m_library->destroy(m_animation);
}

void PrintingAnimation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_animation)
        return;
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
    if (!m_animation || !isVisible()) {
        m_timer->stop();
        return;
    }
    m_frame.fill(Qt::transparent);
    m_library->render(m_animation, m_frameNumber, reinterpret_cast<uint32_t *>(m_frame.bits()),
                      size_t(m_frame.width()), size_t(m_frame.height()),
                      size_t(m_frame.bytesPerLine()));
    ++m_renderedFrames;
    m_frameNumber = (m_frameNumber + 1) % m_library->totalFrame(m_animation);
    update();
}

void PrintingAnimation::paintEvent(QPaintEvent *)
{
    if (!m_animation)
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_frame);
}

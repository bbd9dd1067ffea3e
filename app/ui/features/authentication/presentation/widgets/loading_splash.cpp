/*
 * Draws the loading view: a blue panel with white text, a pulsing dot and the translated loading
 * label. The dot is a private widget animated by a clock timer. The splash starts that timer in
 * showEvent and stops it in hideEvent, so the animation ticks only while the panel is visible. The
 * label is translated again on each locale change.
 */
#include "ui/features/authentication/presentation/widgets/loading_splash.h"

#include "core/platform/clock/clock.h"
#include "core/platform/l10n/localization.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

// A white dot that grows and fades in a one-second loop while shown.
class PulseIndicator final : public QWidget
{
public:
    explicit PulseIndicator(QWidget *parent) : QWidget(parent), m_timer(appClock().createTimer())
    {
        setFixedSize(48, 48);
        connect(m_timer.get(), &ClockTimer::timeout, this, [this] {
            // Thirty ticks of 33 ms each make one cycle of about a second; the phase runs from 0
            // to 29 and wraps.
            m_phase = (m_phase + 1) % 30;
            update();
        });
    }
    void run(bool running)
    {
        // Stopping the timer keeps m_phase, so the pulse resumes where it left off.
        running ? m_timer->start(std::chrono::milliseconds(33)) : m_timer->stop();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // t goes from 0 at phase 0 up to 1 at phase 15 and back. Phase 15 gives a radius of 22 and
        // alpha 0.4; phase 0 gives a radius of 10 at full opacity.
        const double t = std::sin(M_PI * m_phase / 30.0);
        // The largest radius, 22, gives a diameter of 44, which fits inside the fixed 48 by 48
        // size.
        const double radius = 10 + 12 * t;
        QColor color(Qt::white);
        color.setAlphaF(1.0 - 0.6 * t);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(rect().center() + QPointF(0.5, 0.5), radius, radius);
    }

private:
    std::unique_ptr<ClockTimer> m_timer;
    int m_phase = 0;
};

LoadingSplash::LoadingSplash(QWidget *parent)
    : QWidget(parent), m_indicator(new PulseIndicator(this)), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("loadingSplash"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // The Window colour fills the background because auto-fill is on; WindowText makes the label
    // white.
    palette.setColor(QPalette::Window, QColor(0x00, 0x97, 0xE0));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    m_label->setObjectName(QStringLiteral("loadingText"));
    m_label->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_indicator, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(m_label);
    layout->addStretch();

    // Sets the text now; the connection below keeps it in step with later locale changes.
    relabel();
    connect(&Localization::instance(), &Localization::localeChanged, this, &LoadingSplash::relabel);
}

LoadingSplash::~LoadingSplash() = default;

void LoadingSplash::relabel()
{
    m_label->setText(translate(QStringLiteral("general.loading")));
}

void LoadingSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The base class runs first, then the animation starts.
    m_indicator->run(true);
}

void LoadingSplash::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_indicator->run(false);
}

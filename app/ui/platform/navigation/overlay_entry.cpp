/*
 * Builds toasts as labels on a navigator's overlay. Each toast owns an app-clock timer that, on
 * timeout, hides it and schedules its deletion. Each toast also watches the overlay for resizes to
 * keep its place.
 */
#include "ui/platform/navigation/overlay_entry.h"

#include "core/platform/clock/clock.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto toastTime = 2s;
constexpr int bottomGap = 20;
// Fraction of the overlay width left empty on each side: 0.3 leaves the middle 40 % for the toast.
constexpr double sideInset = 0.3;

// The stylesheet colours the toast by this name.
QString actionName(ToastAction action)
{
    return action == ToastAction::save ? QStringLiteral("save") : QStringLiteral("reset");
}

// The toast box; it follows the overlay's size and removes itself when its time is up.
class ToastEntry final : public QLabel
{
public:
    ToastEntry(const QString &text, ToastAction action, QWidget *overlay)
        : QLabel(text), m_overlay(overlay), m_timer(appClock().createTimer())
    {
        setObjectName(QStringLiteral("overlayToast"));
        setAccessibleName(text);
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        // Read by the stylesheet's property selectors; set before the toast is first shown and
        // polished.
        setProperty("action", actionName(action));
        QFont bigger = font();
        bigger.setPointSizeF(bigger.pointSizeF() * 1.15);
        setFont(bigger);
        overlay->installEventFilter(this);
        m_timer->setSingleShot(true);
        connect(m_timer.get(), &ClockTimer::timeout, this, &QObject::deleteLater);
        connect(m_timer.get(), &ClockTimer::timeout, this, &QWidget::hide);
        m_timer->start(toastTime);
    }

    void place()
    {
        const int width = m_overlay->width();
        // Example: an 1000 by 800 overlay with a 50-high box gives left 300, width 400 and top 800
        // - 20 - 50 = 730; the width is kept at least 1 while the overlay has no width yet.
        const int left = int(width * sideInset);
        const int boxWidth = qMax(1, width - 2 * left);
        const int boxHeight =
            heightForWidth(boxWidth) > 0 ? heightForWidth(boxWidth) : sizeHint().height();
        setGeometry(left, m_overlay->height() - bottomGap - boxHeight, boxWidth, boxHeight);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_overlay.data() && event->type() == QEvent::Resize)
            place();
        return QLabel::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_overlay;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace

void showOverlaySnackbar(const NavigatorContext &context, const QString &text, ToastAction action)
{
    if (!context)
        return;
    OverlayLayer *overlay = context->overlay();
    auto *entry = new ToastEntry(text, action, overlay);
    overlay->insert(entry);
    // Placed after insert, so the box is sized against the overlay it now belongs to; later
    // resizes reach place through the event filter.
    entry->place();
    entry->raise();
}

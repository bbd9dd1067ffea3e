#include "after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintWatch final : public QObject
{
public:
    FirstPaintWatch(QWidget &window, std::function<void()> action)
        : QObject(&window), m_window(&window), m_action(std::move(action))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType() ||
            static_cast<QWidget *>(watched)->window() != m_window)
            return false;
        QCoreApplication::instance()->removeEventFilter(this);
        QTimer::singleShot(0, m_window, std::move(m_action));
        deleteLater();
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_action;
};

} // namespace

void afterFirstPaint(QWidget &window, std::function<void()> action)
{
    new FirstPaintWatch(window, std::move(action));
}

/*
 * Dims a window with a translucent overlay while a dialog is open, and keeps the dialog sized to
 * fit and centred on the window. It filters the window's resizes and the dialog's show and layout
 * events, calls placeDialog on each, and deletes itself when the dialog finishes or is destroyed.
 */
#include "ui/platform/navigation/dialog_backdrop.h"

#include "ui/startup/station_look.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>

namespace {
// Room kept between the dialog and the window's edges.
constexpr int windowMargin = 16;
} // namespace

DialogBackdrop::DialogBackdrop(QDialog *dialog, QWidget *window) : QWidget(window), m_dialog(dialog)
{
    setObjectName(QStringLiteral("dialogBackdrop"));
    // It only paints; mouse events pass to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window->rect());
    raise();
    show();
    // Framed by the stylesheet, to stand out from the dimmed window.
    dialog->setProperty("overBackdrop", true);
    repolish(dialog);
    window->installEventFilter(this);
    dialog->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, &QObject::deleteLater);
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
}

bool DialogBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeDialog();
    } else if (watched == m_dialog &&
               (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)) {
        placeDialog();
    }
    return QWidget::eventFilter(watched, event);
}

void DialogBackdrop::placeDialog()
{
    if (!m_dialog)
        return;
    QWidget *window = parentWidget();
    const QSize room = window->size() - QSize(2 * windowMargin, 2 * windowMargin);
    // Example: an 800x550 window gives room 768x518, so a dialog hinting 900x300 is resized to
    // 768x300. A window under 32 px would give a negative room, hence the 1x1 floor.
    m_dialog->setMaximumSize(room.expandedTo(QSize(1, 1)));
    m_dialog->resize(m_dialog->sizeHint()
                         .boundedTo(m_dialog->maximumSize())
                         .expandedTo(m_dialog->minimumSizeHint().boundedTo(room)));
    QRect frame(QPoint(), m_dialog->frameGeometry().size());
    // Centred in global coordinates, because the dialog is moved as its own window and not as a
    // child of this one.
    frame.moveCenter(window->mapToGlobal(window->rect().center()));
    m_dialog->move(frame.topLeft());
}

void DialogBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}

#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

// While a dialog is open over a window: the window dimmed behind it, and the dialog framed,
// no larger than the window and centred over it, also when the window is resized. Goes with
// the dialog.
class DialogBackdrop final : public QWidget
{
    Q_OBJECT
public:
    DialogBackdrop(QDialog *dialog, QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeDialog();

    QPointer<QDialog> m_dialog;
};

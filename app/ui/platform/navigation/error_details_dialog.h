#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

class QPushButton;

// The technical details of a failure, selectable, with a button that copies them. Once copied,
// the button says so until the dialog closes. Secrets in them (tokens, passwords) are filtered out
// as in the log.
class ErrorDetailsDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit ErrorDetailsDialog(QString details, QWidget *parent = nullptr);

    const QString &details() const { return m_details; }
    bool copied() const { return m_copied; }

private:
    void copy();
    void showCopyState();

    const QString m_details;
    bool m_copied = false;
    QPushButton *m_copyButton;
};

// Shows the details on the root navigator; completes when the dialog has been closed (at once
// when there is no navigator to show it on).
QCoro::Task<void> showErrorDetailsDialog(QString details);

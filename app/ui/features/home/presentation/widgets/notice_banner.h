#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// A lasting notice on the home screen: a short text in the operator's language (two lines at the
// smallest window), the technical part (paths, the system's own error text) behind its Details
// button, and for a notice of something that happened once, a button that acknowledges it.
class NoticeBanner final : public QFrame
{
    Q_OBJECT
public:
    explicit NoticeBanner(QWidget *parent = nullptr);

    // The texts are in the language shown; the owner sets them again when it changes.
    void setNotice(const QString &text, const QString &details, bool acknowledgeable);
    QString text() const;
    QString details() const { return m_detailsText; }

signals:
    void acknowledged();

private:
    void relabel();

    QLabel *m_text;
    QPushButton *m_details;
    QPushButton *m_acknowledge;
    QString m_detailsText;
};

#pragma once

#include <QWidget>

class QLabel;

// What the window shows instead of the application when its translations cannot be loaded:
// the load error's text, nothing else (there are no texts to show anything else with).
class LocalizationErrorView final : public QWidget
{
    Q_OBJECT
public:
    explicit LocalizationErrorView(const QString &error, QWidget *parent = nullptr);
    void setError(const QString &error);
    QString error() const;

private:
    QLabel *m_text;
};

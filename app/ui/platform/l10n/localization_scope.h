#pragma once

#include <QWidget>

class QStackedLayout;
class LocalizationErrorView;
class Localization;

// The localisation wrapper of the root view: shows its content while the translations are
// loaded, and the error view in its place once they could not be.
class LocalizationScope final : public QWidget
{
    Q_OBJECT
public:
    explicit LocalizationScope(QWidget *content, QWidget *parent = nullptr);
    LocalizationScope(QWidget *content, Localization &localization, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // The error view when one is shown, else null.
    LocalizationErrorView *errorView() const { return m_errorView; }

private:
    void showError(const QString &error);

    QStackedLayout *m_layout;
    QWidget *m_content;
    LocalizationErrorView *m_errorView = nullptr;
};

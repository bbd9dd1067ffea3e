#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;

// The labels of the language switch, Japanese first: translated once, on first use, and kept
// (each names its language in that language, so they need no relabelling).
const QStringList &languageWidget();

// The two-segment language switch. The highlighted segment follows languageBoolListProvider;
// a press hands the segment's index to the handler, which decides what happens.
class LanguageWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit LanguageWidget(std::function<void(int)> onPressed, QWidget *parent = nullptr);

private:
    void showSelection(const QList<bool> &flags);

    std::function<void(int)> m_onPressed;
    QList<QPushButton *> m_segments;
};

#pragma once

#include <QObject>
#include <QString>

// The editable text one input field binds to. It stays the same object for the life of its
// cell: changing its text updates the bound field but is not a change of the cell.
class TextFieldController final : public QObject
{
    Q_OBJECT
public:
    explicit TextFieldController(QString text = {}) : m_text(std::move(text)) {}

    const QString &text() const { return m_text; }
    void setText(const QString &text);

signals:
    void textChanged(const QString &text);

private:
    QString m_text;
};

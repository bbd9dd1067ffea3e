#pragma once

#include <QWidget>

#include <array>
#include <memory>

class LogInController;
class QLabel;
class QLineEdit;
class QPushButton;
class TextFieldController;

// The login screen: company id, user id and password, checked for emptiness when the button is
// pressed, then the reachability check and the login. Its inputs live in auto-dispose cells, so
// every showing starts empty.
class LogInPage final : public QWidget
{
    Q_OBJECT
public:
    explicit LogInPage(QWidget *parent = nullptr);
    ~LogInPage() override;

private:
    // One outlined input: its label above, the field, the "required" message beneath.
    struct Input
    {
        QString labelKey;
        QLabel *label = nullptr;
        QLineEdit *field = nullptr;
        QLabel *error = nullptr;
        std::shared_ptr<TextFieldController> text;
    };

    QWidget *buildForm();
    QWidget *buildInput(Input &input, const QString &name);
    void relabel();
    void showLoading(bool loading);
    bool validate();
    void onPressed();

    std::array<Input, 3> m_inputs;
    QPushButton *m_button = nullptr;
    std::shared_ptr<LogInController> m_controller;
    bool m_loading = false;
    // A press is under way from the validation until the login has started.
    bool m_checking = false;
};

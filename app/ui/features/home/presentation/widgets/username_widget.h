#pragma once

#include <QLabel>

// "auth.user.id" with the signed-in user id; nothing at all (zero size) while none is known.
class UserNameWidget final : public QLabel
{
    Q_OBJECT
public:
    explicit UserNameWidget(QWidget *parent = nullptr);

private:
    void showUser(const std::optional<QString> &userId);

    std::optional<QString> m_userId;
};

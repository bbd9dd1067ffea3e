#pragma once

#include <QJsonObject>
#include <QString>

#include <stdexcept>

class PersonalTokenTypeError final : public std::runtime_error
{
public:
    PersonalTokenTypeError() : std::runtime_error("The personal token is not a text") {}
};

// The bearer token of the signed-in station, exactly as the server issued it. Its text form is
// the "Authorization" value and is a secret: never log it.
class PersonalToken final
{
public:
    explicit PersonalToken(QString token) : m_token(std::move(token)) {}

    // From {"token": text}; any other type under "token" (or none) is a PersonalTokenTypeError.
    static PersonalToken fromJson(const QJsonObject &json);
    // {"access_token": token}
    QJsonObject toJson() const;
    // "Bearer " followed by the token.
    QString toString() const;

    const QString &token() const { return m_token; }

private:
    QString m_token;
};

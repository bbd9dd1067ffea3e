/*
 * fromJson reads the key "token" while toJson writes "access_token", so the object toJson produces
 * is a different shape from the one fromJson accepts.
 */
#include "core/utils/personal_token.h"

PersonalToken PersonalToken::fromJson(const QJsonObject &json)
{
    const QJsonValue token = json.value(QLatin1String("token"));
    if (!token.isString())
        throw PersonalTokenTypeError();
    return PersonalToken(token.toString());
}

QJsonObject PersonalToken::toJson() const
{
    return QJsonObject{{QStringLiteral("access_token"), m_token}};
}

QString PersonalToken::toString() const
{
    return QString(QStringLiteral("Bearer ") + m_token);
}

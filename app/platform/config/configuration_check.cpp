#include "platform/config/configuration_check.h"

#include "platform/config/answer_limits.h"

#include <QHostAddress>
#include <QUrl>

namespace {

bool isThisMachine(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void checkByteLimit(const DotEnv &env, const QString &key)
{
    const QString text = env.value(key).trimmed();
    if (!text.isEmpty() && !answer_limits::parseByteCount(text))
        throw ConfigValueError(key + QStringLiteral(" \"") + text +
                               QStringLiteral("\" is not a positive whole number of bytes"));
}

} // namespace

QStringList checkConfiguration(const DotEnv &env)
{
    const QString baseUrl = env.value(QStringLiteral("BASE_URL"));
    const QUrl url(baseUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw ConfigValueError(QStringLiteral("BASE_URL \"") + baseUrl +
                               QStringLiteral("\" is not an http or https address"));
    checkByteLimit(env, answer_limits::listKey);
    checkByteLimit(env, answer_limits::pdfKey);

    QStringList warnings;
    if (scheme == QLatin1String("http") && !isThisMachine(url.host()))
        warnings.append(QStringLiteral("BASE_URL uses plain http to ") + url.host() +
                        QStringLiteral(": the password and the sign-in token travel unencrypted"));
    return warnings;
}

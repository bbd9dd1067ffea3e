#include "core/platform/config/configuration_check.h"

#include "core/platform/config/answer_limits.h"
#include "core/platform/config/station_config.h"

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

// A time the station can do without: a value it cannot read is named, and the default holds.
void warnOfTimeLimit(const DotEnv &env, const QString &key, const QString &unit, int fallback,
                     QStringList &warnings)
{
    const QString text = env.value(key).trimmed();
    if (text.isEmpty() || StationConfig::wholeNumber(text))
        return;
    warnings.append(key + QStringLiteral(" \"") + text +
                    QStringLiteral("\" is not a whole number of ") + unit +
                    QStringLiteral(", 0 or more: ") + QString::number(fallback) + u' ' + unit +
                    QStringLiteral(" hold instead"));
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
    warnOfTimeLimit(env, QStringLiteral("CATCH_UP_HOURS"), QStringLiteral("hours"),
                    int(StationConfig::defaultCatchUp.count()), warnings);
    warnOfTimeLimit(env, QStringLiteral("PRINTER_WAIT_MINUTES"), QStringLiteral("minutes"),
                    int(StationConfig::defaultPrinterWait.count()), warnings);
    return warnings;
}

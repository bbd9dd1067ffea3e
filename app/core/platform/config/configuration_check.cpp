/*
 * Checks the loaded configuration at start-up, before the station relies on it. An unusable
 * BASE_URL or byte limit throws ConfigValueError and stops the start, while plain http to another
 * machine and unreadable time limits only add warnings for the caller to show. The byte limits go
 * through answer_limits::parseByteCount and the time limits through StationConfig::wholeNumber,
 * the same parsers StationConfig::from uses, so what passes here is what the parsed configuration
 * accepts.
 */
#include "core/platform/config/configuration_check.h"

#include "core/platform/config/answer_limits.h"
#include "core/platform/config/station_config.h"

#include <QUrl>

namespace {

// A loopback address as QUrl writes a host: "127.x.y.z", "::1", or "::ffff:127.x.y.z". Read here
// rather than by Qt's network module, which the station so does not load at its start.
bool isLoopbackAddress(QString host)
{
    host = host.toLower();
    if (host == QLatin1String("::1"))
        return true;
    if (host.startsWith(QLatin1String("::ffff:")))
        host = host.mid(7);
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool number = false;
        const uint value = part.toUInt(&number, 10);
        // An empty part, as in "127..0.1", fails the number test before at(0) is reached. The
        // first-character test refuses a part that starts with anything but a digit, even where
        // toUInt reads a number from it.
        if (!number || value > 255 || !part.at(0).isDigit())
            return false;
    }
    return parts.first().toUInt() == 127;
}

bool isThisMachine(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           isLoopbackAddress(host);
}

void checkByteLimit(const DotEnv &env, const QString &key)
{
    const QString text = env.value(key).trimmed();
    // An absent or blank key passes because the default then holds. Only a written value that
    // parseByteCount refuses, such as "0" or "8MB", stops the start.
    if (!text.isEmpty() && !answer_limits::parseByteCount(text))
        throw ConfigValueError(key + QStringLiteral(" \"") + text +
                               QStringLiteral("\" is not a positive whole number of bytes"));
}

// A time the station can do without: a value it cannot read is named, and the default holds.
void warnOfTimeLimit(const DotEnv &env, const QString &key, const QString &unit, int fallback,
                     QStringList &warnings)
{
    const QString text = env.value(key).trimmed();
    // A blank value falls back silently. wholeNumber trims and refuses negatives, so " 6 " passes,
    // while "-1" or "1.5" gives a warning.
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
    // In StrictMode, malformed text makes the URL invalid instead of being corrected.
    const QUrl url(baseUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lowercase, so "HTTPS" passes. An address without a host, such as a
    // bare path, is refused like any scheme other than http or https.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw ConfigValueError(QStringLiteral("BASE_URL \"") + baseUrl +
                               QStringLiteral("\" is not an http or https address"));
    checkByteLimit(env, answer_limits::listKey);
    checkByteLimit(env, answer_limits::pdfKey);

    QStringList warnings;
    // A warning, not an error. For localhost or a loopback address the traffic stays on the
    // machine, so no warning is raised.
    if (scheme == QLatin1String("http") && !isThisMachine(url.host()))
        warnings.append(QStringLiteral("BASE_URL uses plain http to ") + url.host() +
                        QStringLiteral(": the password and the sign-in token travel unencrypted"));
    warnOfTimeLimit(env, QStringLiteral("CATCH_UP_HOURS"), QStringLiteral("hours"),
                    int(StationConfig::defaultCatchUp.count()), warnings);
    warnOfTimeLimit(env, QStringLiteral("PRINTER_WAIT_MINUTES"), QStringLiteral("minutes"),
                    int(StationConfig::defaultPrinterWait.count()), warnings);
    return warnings;
}

/*
 * Turns the DotEnv's text values into the typed StationConfig and keeps one parsed copy of the
 * station's own configuration. from() reads each key and leaves a member at its default when the
 * key is absent or unreadable, so a bad value never makes it throw. current() rebuilds its copy
 * only when DotEnv::revision() differs from the revision it last parsed.
 */
#include "core/platform/config/station_config.h"

#include "core/platform/config/dot_env.h"

#include <QUrl>

namespace {

QString trimmedValue(const DotEnv &env, const QString &key)
{
    return env.value(key).trimmed();
}

qint64 byteLimit(const DotEnv &env, const QString &key, qint64 fallback)
{
    const QString text = trimmedValue(env, key);
    if (text.isEmpty())
        return fallback;
    // Anything parseByteCount refuses falls back to the default here, including a "0" that the
    // start-up check would have refused.
    return answer_limits::parseByteCount(text).value_or(fallback);
}

// None when the key is absent or its value is not a whole number of 0 or more.
std::optional<int> wholeNumberOf(const DotEnv &env, const QString &key)
{
    const std::optional<QString> text = env.get(key);
    // Unlike trimmedValue, this tells an absent key from a present one. wholeNumber does the
    // trimming of what is there.
    return text ? StationConfig::wholeNumber(*text) : std::nullopt;
}

} // namespace

std::optional<int> StationConfig::wholeNumber(const QString &text)
{
    bool ok = false;
    // toInt fails on empty text and on numbers past int's range, so "" and "99999999999" give
    // none. The sign test turns away "-3".
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

StationConfig StationConfig::from(const DotEnv &env)
{
    StationConfig config;
    config.baseUrl = env.get(QStringLiteral("BASE_URL"));
    config.appEnvironment = env.get(QStringLiteral("APP_ENV"));
    config.sentryDsn = env.value(QStringLiteral("SENTRY_DSN"));
    config.sentryMonitorSlug = trimmedValue(env, QStringLiteral("SENTRY_MONITOR_SLUG"));
    // Only the word "false", in any case, turns printing off: "0", "no" or an empty value leave it
    // on.
    if (const auto printing = env.get(QStringLiteral("DO_PRINTING")))
        config.doPrinting = printing->toLower() != QStringLiteral("false");
    config.dashboardHost = trimmedValue(env, QStringLiteral("DASHBOARD_HOST"));
    if (config.dashboardHost.isEmpty())
        config.dashboardHost = QUrl(trimmedValue(env, QStringLiteral("BASE_URL"))).host();
    const QString testHost = trimmedValue(env, QStringLiteral("CONNECTIVITY_TEST_HOST"));
    // A blank value keeps the google.com default rather than setting an empty host.
    if (!testHost.isEmpty())
        config.connectivityTestHost = testHost;
    config.maxListBytes = byteLimit(env, answer_limits::listKey, answer_limits::defaultListBytes);
    config.maxPdfBytes = byteLimit(env, answer_limits::pdfKey, answer_limits::defaultPdfBytes);
    if (const auto hours = wholeNumberOf(env, QStringLiteral("CATCH_UP_HOURS")))
        config.catchUpLimit = std::chrono::hours(*hours);
    if (const auto minutes = wholeNumberOf(env, QStringLiteral("PRINTER_WAIT_MINUTES")))
        config.printerWaitLimit = std::chrono::minutes(*minutes);
    return config;
}

bool StationConfig::isLoaded()
{
    return DotEnv::instance().isInitialized();
}

const StationConfig &StationConfig::current()
{
    // Parsed again only when the DotEnv holds another configuration than the one parsed.
    static StationConfig config;
    // 0 never matches a loaded configuration. DotEnv hands out revisions from 1 upward on every
    // load and clear, so the first call after a load always parses.
    static quint64 parsedRevision = 0;
    const DotEnv &env = DotEnv::instance();
    if (!env.isInitialized())
        throw ConfigNotInitializedError();
    // A clear followed by a load of the same text still gives a new revision and a rebuild. The
    // returned reference always points to the same static object, whose contents are replaced, so
    // holders of the reference see the new values.
    if (env.revision() != parsedRevision) {
        config = from(env);
        parsedRevision = env.revision();
    }
    return config;
}

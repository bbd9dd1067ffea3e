#include "startup/error_reporting_startup.h"

#include "platform/config/dot_env.h"
#include "platform/error_reporting/sentry_client.h"
#include "utils/helper_functions.h"

QCoro::Task<void> startErrorReporting(PackageInfo package)
{
    // The options come from the packaged configuration and this build's version; a failure of
    // the client never stops start-up (it writes to its own log instead).
    SentryClient::init([&package](SentryOptions &options) {
        const auto &env = DotEnv::instance();
        options.dsn = env.get(QStringLiteral("SENTRY_DSN")).value_or(QString());
        options.environment = env.get(QStringLiteral("APP_ENV"));
        options.release = helper_functions::releaseText(package.version, package.buildNumber);
        options.tracesSampleRate = 1.0;
    });
    co_return;
}

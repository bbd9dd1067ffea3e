#include "core/startup/error_reporting_startup.h"

#include "core/platform/config/station_config.h"
#include "core/platform/error_reporting/sentry_client.h"
#include "core/utils/helper_functions.h"

QCoro::Task<void> startErrorReporting(PackageInfo package)
{
    // The options come from the packaged configuration and this build's version; a failure of
    // the client never stops start-up (it writes to its own log instead).
    SentryClient::init([&package](SentryOptions &options) {
        const StationConfig &config = StationConfig::current();
        options.dsn = config.sentryDsn;
        options.environment = config.appEnvironment;
        options.release = helper_functions::releaseText(package.version, package.buildNumber);
        options.tracesSampleRate = 1.0;
    });
    co_return;
}

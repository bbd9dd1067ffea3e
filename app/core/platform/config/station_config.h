#pragma once

#include "core/platform/config/answer_limits.h"

#include <QString>

#include <chrono>
#include <optional>

class DotEnv;

// The packaged configuration as typed values: one member for each key, with its default and its
// parsing here and nowhere else. Read it through current(); it is parsed once for each
// configuration the DotEnv holds, so a test that loads other keys reads them at once.
struct StationConfig
{
    static constexpr std::chrono::hours defaultCatchUp{24};
    static constexpr std::chrono::minutes defaultPrinterWait{60};
    static inline const QString defaultConnectivityTestHost = QStringLiteral("google.com");

    // BASE_URL: the service's API address without a trailing slash; absent when the key is.
    std::optional<QString> baseUrl;
    // APP_ENV: the deployment environment; "production" marks the released build.
    std::optional<QString> appEnvironment;
    // SENTRY_DSN: the error-reporting project key; empty sends nothing.
    QString sentryDsn;
    // SENTRY_MONITOR_SLUG (trimmed): the start of the heartbeat monitor's name; empty sends none.
    QString sentryMonitorSlug;
    // DO_PRINTING: unknown without the key; off when it says "false" in any case, else on.
    std::optional<bool> doPrinting;
    // DASHBOARD_HOST (trimmed), or else the host of BASE_URL: checked before talking to the
    // service.
    QString dashboardHost;
    // CONNECTIVITY_TEST_HOST (trimmed), or google.com.
    QString connectivityTestHost = defaultConnectivityTestHost;
    // MAX_LIST_BYTES and MAX_PDF_BYTES: a positive whole number of bytes; otherwise the default
    // (the start-up check refuses such a value before anything reads it).
    qint64 maxListBytes = answer_limits::defaultListBytes;
    qint64 maxPdfBytes = answer_limits::defaultPdfBytes;
    // CATCH_UP_HOURS: a whole number of hours, 0 or more; otherwise the default.
    std::chrono::hours catchUpLimit = defaultCatchUp;
    // PRINTER_WAIT_MINUTES: a whole number of minutes, 0 or more; otherwise the default.
    std::chrono::minutes printerWaitLimit = defaultPrinterWait;

    // A whole number, 0 or more, as CATCH_UP_HOURS and PRINTER_WAIT_MINUTES hold (" 6 "); none
    // for anything else.
    static std::optional<int> wholeNumber(const QString &text);

    // The values of env's keys. Throws ConfigNotInitializedError when env was not loaded.
    static StationConfig from(const DotEnv &env);

    // Whether the station's configuration (DotEnv::instance()) was loaded.
    static bool isLoaded();
    // The station's configuration; throws ConfigNotInitializedError before it was loaded.
    static const StationConfig &current();
};

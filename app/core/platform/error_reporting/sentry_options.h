#pragma once

#include <QString>

#include <chrono>
#include <optional>

// What the station tells its error-reporting client at start. An empty DSN switches reporting off.
struct SentryOptions
{
    QString dsn;
    std::optional<QString> environment;
    QString release;
    double tracesSampleRate = 0.0;

    int maxBreadcrumbs = 100;
    // Events waiting to be sent; the oldest is dropped when a slow endpoint lets more pile up.
    int maxQueuedEvents = 30;
    std::chrono::milliseconds sendTimeout{std::chrono::seconds(30)};
};

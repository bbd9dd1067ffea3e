#include "core/utils/locale.h"

#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"

QCoro::Task<QString> getLocale()
{
    // A stray value of another type is reported and dropped by the store: the default holds.
    auto reading = Preferences::instance().read(station_settings::languageCode);
    const std::optional<QString> stored = co_await reading;
    co_return stored.value_or(station_settings::languageCode.fallback());
}

#include "utils/locale.h"

#include "platform/preferences/preferences.h"

QCoro::Task<QString> getLocale()
{
    // Awaited values go into locals: g++ 12 mishandles temporaries inside co_await expressions.
    const QString key = QStringLiteral("lang_code");
    const QString fallback = QStringLiteral("ja");
    // A stray value of another type is reported and dropped by the store: the fallback holds.
    const std::optional<QString> stored = co_await Preferences::instance().getString(key);
    co_return stored.value_or(fallback);
}

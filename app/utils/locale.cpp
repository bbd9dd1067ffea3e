#include "utils/locale.h"

#include "platform/preferences/preferences.h"

#include <QDebug>

QCoro::Task<QString> getLocale()
{
    // Awaited values go into locals: g++ 12 mishandles temporaries inside co_await expressions.
    const QString key = QStringLiteral("lang_code");
    const QString fallback = QStringLiteral("ja");
    std::optional<QString> stored;
    try {
        stored = co_await Preferences::instance().getString(key);
    } catch (const PreferenceTypeError &error) {
        // Nothing of the station writes this entry; a stray value must not stop every request.
        qWarning().noquote() << error.what() << "- using" << fallback;
    }
    co_return stored.value_or(fallback);
}

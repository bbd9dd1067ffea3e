#include "utils/locale.h"

#include "platform/preferences/preferences.h"

#include <QDebug>

QCoro::Task<QString> getLocale()
{
    const QString fallback = QStringLiteral("ja");
    try {
        co_return (co_await Preferences::instance().getString(QStringLiteral("lang_code")))
            .value_or(fallback);
    } catch (const PreferenceTypeError &error) {
        // Nothing of the station writes this entry; a stray value must not stop every request.
        qWarning().noquote() << error.what() << "- using" << fallback;
        co_return fallback;
    }
}

#include "platform/l10n/localization.h"

Localization &Localization::instance()
{
    static Localization localization;
    return localization;
}

QCoro::Task<void> Localization::initialize()
{
    co_return;
}

QString Localization::translate(const QString &key, const QStringList &arguments) const
{
    QString text = key;
    for (const auto &argument : arguments)
        text.replace(text.indexOf(QLatin1String("{}")), 2, argument);
    return text;
}

QString translate(const QString &key, const QStringList &arguments)
{
    return Localization::instance().translate(key, arguments);
}

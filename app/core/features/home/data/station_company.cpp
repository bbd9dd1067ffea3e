/*
 * Reads the company from the stored user list. A failed read is logged instead of thrown.
 */
#include "core/features/home/data/station_company.h"

#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"

#include <QDebug>

QCoro::Task<QString> stationCompany()
{
    std::optional<QStringList> userInfo;
    try {
        userInfo = co_await Preferences::instance().read(station_settings::userInfo);
    } catch (const std::exception &error) {
        qWarning().noquote() << "The signed-in account cannot be read:" << error.what();
    }
    // No list, a failed read, or fewer than two entries all give empty. ["c1", "u7"] gives "c1".
    if (!userInfo || userInfo->size() < 2)
        co_return QString();
    co_return userInfo->at(0);
}

#include "month_schedule.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The simulator keeps the services of this many hours across its nightly reset: longer than the
// station is ever off, so what it catches up on is still there.
constexpr int recentServiceHours = 10;

} // namespace

QDateTime serviceEnd(const QDateTime &monthStart, qint64 index)
{
    return monthStart.addSecs(30 * (index + 1));
}

QJsonObject serviceJson(const QDateTime &monthStart, qint64 index)
{
    return {{QStringLiteral("id"), QString::number(firstReportNumber + index)},
            {QStringLiteral("end"), serviceEnd(monthStart, index).toString(Qt::ISODate)},
            {QStringLiteral("duration"), 45}};
}

QJsonArray recentServices(const QDateTime &monthStart, qint64 completed)
{
    constexpr qint64 recent = recentServiceHours * 3600 / 30;
    QJsonArray services;
    for (qint64 index = std::max<qint64>(0, completed - 1 - recent); index < completed; ++index)
        services.append(serviceJson(monthStart, index));
    return services;
}

QList<ScheduledFault> dailyFaults()
{
    const QJsonObject serverError{{QStringLiteral("status"), 500}};
    const QJsonObject unavailable{{QStringLiteral("status"), 503}, {QStringLiteral("count"), 2}};
    const QJsonObject dropped{{QStringLiteral("drop"), true}, {QStringLiteral("count"), 2}};
    const QJsonObject slow{{QStringLiteral("delay_ms"), 400}};
    const char *latest = "latest";
    const char *pdf = "pdf";
    return {{3, "500", latest, serverError},   {5, "drop", latest, dropped},
            {7, "slow", latest, slow},         {9, "500", latest, serverError},
            {11, "pdf_500", pdf, serverError}, {13, "pdf_503x2", pdf, unavailable},
            {15, "500", latest, serverError},  {17, "drop", latest, dropped},
            {19, "slow", latest, slow},        {21, "500", latest, serverError},
            {23, "pdf_drop", pdf, dropped}};
}

Stop stopOnDay(const QDateTime &monthStart, int day)
{
    const QDateTime dayStart = monthStart.addDays(day);
    if (day % 7 == 3)
        return {dayStart.addSecs(14 * 3600 + 120), 8h};
    int hour = (5 + 7 * day) % 24;
    if (hour < 1 || hour > 21)
        hour = 12;
    return {dayStart.addSecs(hour * 3600 + (13 * day % 60) * 60 + 7),
            std::chrono::seconds(120 + 60 * (day % 4))};
}

#pragma once

// What the month meets on its virtual days: the services completed, the faults of the service's
// answers by the hour, the hour of the entry the station cannot read, and when the station is
// stopped and for how long.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <chrono>

constexpr qint64 firstReportNumber = 1000000; // above the simulator's own numbering

// Service `index` (from 0) completes 30 seconds after the one before it. Its end is given: the
// simulator's own clock is the real one, not the month's.
QDateTime serviceEnd(const QDateTime &monthStart, qint64 index);
QJsonObject serviceJson(const QDateTime &monthStart, qint64 index);
// The services that ended in the last hours before the latest of the `completed` ones, which a
// station back from its night off still asks for.
QJsonArray recentServices(const QDateTime &monthStart, qint64 completed);

// What the service's answers meet on a virtual day: (hour, route, fault as the simulator's fault
// route takes it). A Qt client sends a request again once when its connection closes without an
// answer.
struct ScheduledFault
{
    int hour;
    const char *kind;
    const char *route;
    QJsonObject fault;
};

QList<ScheduledFault> dailyFaults();

// The hour of the day the station's entry that cannot be read is in every answer.
constexpr int badEntryHour = 8;

// When the station is stopped on a day, and for how long: a few minutes at a different moment
// each day, and once a week for eight hours from the afternoon (never across midnight, so that
// the end-of-day figures are always of a running station).
struct Stop
{
    QDateTime at;
    std::chrono::seconds downtime;
};

Stop stopOnDay(const QDateTime &monthStart, int day);

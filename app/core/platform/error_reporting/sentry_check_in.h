#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The schedule a monitor is created or updated with by a check-in that carries it: a check-in is
// expected every `intervalMinutes`, and one later than `marginMinutes` past that counts as missed.
struct SentryMonitorSchedule
{
    int intervalMinutes = 5;
    int marginMinutes = 5;
};

// One check-in of a cron monitor, as it is sent.
struct SentryCheckIn
{
    enum class Status
    {
        Ok,
        Error
    };

    QString checkInId; // 32 lowercase hexadecimal digits
    QString monitorSlug;
    Status status = Status::Ok;
    QString release;
    std::optional<QString> environment;
    std::optional<SentryMonitorSchedule> monitorConfig;

    QJsonObject toJson() const;
};

// The most characters the endpoint keeps of a monitor's slug.
constexpr qsizetype sentryMonitorSlugMaxLength = 50;

// A monitor slug from the given parts joined by "-": lowercase letters, digits, "-" and "_" only
// (any other character becomes "-", runs of "-" become one, none at either end). A slug longer
// than the limit keeps its start and ends in a short hash of the whole, so that two long slugs
// that share their start stay apart. Empty when nothing is left.
QString sentryMonitorSlug(const QStringList &parts);

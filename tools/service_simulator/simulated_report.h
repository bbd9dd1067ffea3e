#pragma once

// One completed service as the simulated service stores it, and its JSON form as the service
// lists it ("url", "start", "end", "duration", "driver_name", "car_number", "id").

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>

struct SimulatedReport
{
    QString id;
    QString carNumber;
    QString driverName;
    QDateTime start; // local time
    QDateTime end;   // local time; decides which latest-services windows list the report
    int durationMinutes = -1;
    // The size its PDF is padded to; 0 leaves the PDF as rendered (then the simulator's default
    // applies).
    qint64 pdfSizeBytes = 0;

    QUrl pdfUrl(const QUrl &baseUrl) const;
    QJsonObject toJson(const QUrl &baseUrl) const;
};

// Start and end as the service writes them: "2024-05-01 09:30:00".
QString serviceTimeText(const QDateTime &time);
